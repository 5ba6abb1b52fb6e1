// A deliverable described for `vxhost info`: its identity and pin table,
// read by loading it in a host of its own.
#pragma once

#include <string>
#include <vector>

#include "vx_host/config.h"
#include "vx_host/library.h"
#include "vx_host/pin.h"

namespace vxhost {

// For a module with a panel side, the panel side is created and initialised
// as new, and panel_pins lists the pins it added with HG_ADD_PIN.
struct ModuleDescription {
    ModuleIdentity identity;
    std::vector<PinInfo> pins;
    std::vector<PinValue> defaults;
    bool has_panel = false;
    std::vector<PinInfo> panel_pins;
};
// Throws HostError.
ModuleDescription DescribeModule(const std::string& path,
                                 const InstanceOptions& options = InstanceOptions());

}  // namespace vxhost
