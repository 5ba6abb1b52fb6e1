#include "pin_setting.h"

#include "tool_error.h"
#include "vx_host/values.h"

namespace vxtool {

namespace {

// true/false as the text the host reads for a bool pin. The refusal reads
// like the host's own ("value f.Gain: pin 'Gain': ..."); a pin that is not
// found is left for the host's setter to report as it reports any value.
std::string BoolText(vxhost::Host& host, const std::string& instance, const PinSetting& s,
                     PinSide side) {
    if (const vxhost::Instance* i = host.FindInstance(instance)) {
        const int32_t index = i->FindPin(s.pin);
        if (index >= 0 && i->Pin(index).info.datatype != DT_BOOLEAN) {
            const vxhost::PinInfo& pin = i->Pin(index).info;
            throw ToolError(std::string(side == PinSide::Pins ? "value " : "panel value ") +
                            instance + "." + s.pin + ": pin '" + pin.name +
                            "': true/false is for bool pins, not for " +
                            vxhost::DataTypeName(pin.datatype) + " pins");
        }
    }
    return s.flag ? "true" : "false";
}

}  // namespace

void SetPatchValue(vxhost::Host& host, const std::string& instance, const PinSetting& s,
                   PinSide side) {
    const auto set = [&](const auto& value) {
        if (side == PinSide::Pins) host.SetPinValue(instance, s.pin, value);
        else host.SetPanelValue(instance, s.pin, value);
    };
    switch (s.kind) {
    case PinSetting::Kind::Number: set(s.number); break;
    case PinSetting::Kind::Text: set(s.text); break;
    case PinSetting::Kind::Bool: set(BoolText(host, instance, s, side)); break;
    }
}

}  // namespace vxtool
