/*
 * Loads a module into a temporary host, with the transcript off, and copies out its identity, pins
 * and panel.
 */
#include "vx_host/module_description.h"

#include "vx_host/host.h"

namespace vxhost {

ModuleDescription DescribeModule(const std::string& path, const InstanceOptions& options) {
    Host host;
    host.GetTranscript().SetEnabled(false);
    Instance& instance = host.AddInstance(path, "module", options);
    ModuleDescription d;
    d.identity = instance.Identity();
    for (const HostPin& pin : instance.Pins()) {
        // Entry n of pins and of defaults describe the same pin.
        d.pins.push_back(pin.info);
        d.defaults.push_back(pin.value);
    }
    d.has_panel = instance.Panel().TryCreate();
    if (d.has_panel) {
        // Pins the panel adds are collected only after it is initialised.
        instance.Panel().Initialise(false);
        for (const HostPin& pin : instance.Pins())
            if (pin.info.added) d.panel_pins.push_back(pin.info);
    }
    return d;
}

}  // namespace vxhost
