/*
 * Connects the panel sides of a patch's instances to the tool's text output and to the values the
 * patch gives. One function lists the pins a module description holds for its panel; the others
 * work on a running host, opening panels, setting their pins and printing pin values. Settings and
 * printed pins each run as a step handed to the caller's AtPlace together with their place in the
 * patch, so a failure can be tied to that element.
 */
#include "panel_patch.h"

#include "pin_setting.h"
#include "tool_error.h"
#include "vx_host/printable_text.h"
#include "vx_host/values.h"

namespace vxtool {

void PrintPanelPins(const vxhost::ModuleDescription& d, std::ostream& out) {
    if (!d.has_panel) return;
    // A panel that added no pins still prints the count 0, which tells it from a module without a
    // panel.
    out << "panel pins added:   " << d.panel_pins.size() << '\n';
    for (const vxhost::PinInfo& pin : d.panel_pins)
        out << "  " << pin.panel_index << "  \"" << vxhost::PrintableText(pin.name) << "\"  "
            << vxhost::DirectionName(pin.direction) << "  " << vxhost::DataTypeName(pin.datatype)
            << '\n';
}

void OpenPanels(vxhost::Host& host) {
    // An instance whose TryCreate answers false is skipped, so Initialise runs only on a panel
    // that was created.
    for (vxhost::Instance* instance : host.Instances())
        if (instance->Panel().TryCreate()) instance->Panel().Initialise(false);
}

void ApplyPanelSettings(vxhost::Host& host, const Patch& patch, const AtPlace& at) {
    for (const PatchInstance& instance : patch.instances) {
        // Settings go in the order of the patch, instance by instance.
        for (const PinSetting& s : instance.panel) {
            at(s.place, [&] { SetPatchValue(host, instance.name, s, PinSide::Panel); });
        }
    }
}

void PrintPanelValues(vxhost::Host& host, const Patch& patch, const AtPlace& at,
                      std::ostream& out) {
    // A pin listed twice prints twice, and lines before a refused pin are already in out.
    for (const PatchRecord& p : patch.print_panel) {
        at(p.place, [&] {
            const vxhost::HostPin& pin = host.GetPin(p.instance, p.pin);
            // MIDI pins carry messages and audio outputs samples: neither has
            // a value to print.
            if (pin.info.datatype == DT_MIDI_STREAM ||
                (pin.info.datatype == DT_FSAMPLE && pin.info.direction == DR_OUT))
                throw ToolError("panel value " + p.instance + "." + p.pin + ": pin '" +
                                pin.info.name + "' is " +
                                (pin.info.datatype == DT_MIDI_STREAM ? "a MIDI pin"
                                                               : "an audio output (record it)") +
                                " and has no panel value");
            // Text is fetched through the host by name; other types, audio inputs included, are
            // formatted from the pin's value.
            const std::string value =
                pin.info.datatype == DT_STRING
                    ? host.GetPanelText(p.instance, p.pin)
                    : vxhost::FormatPinValue(pin.info, pin.value);
            // The pin's name and a text value come from the module.
            out << vxhost::PrintableText(p.instance + '.' + pin.info.name + " = " + value)
                << '\n';
        });
    }
}

}  // namespace vxtool
