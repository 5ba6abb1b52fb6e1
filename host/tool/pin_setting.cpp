#include "pin_setting.h"

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "regular_file.h"
#include "tool_error.h"
#include "vx_host/error.h"
#include "vx_host/printable_text.h"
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

// A float or audio pin holds a float: a number beyond its range (or a text
// that reads as one) is refused, naming the pin, instead of becoming an
// infinity. Other types are checked by the host as it reads the value.
void CheckFloatRange(vxhost::Host& host, const std::string& instance, const PinSetting& s,
                     PinSide side) {
    const vxhost::Instance* i = host.FindInstance(instance);
    const int32_t index = i != nullptr ? i->FindPin(s.pin) : -1;
    if (index < 0) return;  // the host's setter reports it
    const vxhost::PinInfo& pin = i->Pin(index).info;
    if (pin.datatype != DT_FLOAT32 && pin.datatype != DT_FSAMPLE) return;
    double number = s.number;
    if (s.kind == PinSetting::Kind::Text) {
        try {
            number = vxhost::ParsePinValue(pin, s.text).number;
        } catch (const vxhost::HostError&) {
            return;  // the host's setter reports a text that does not read
        }
    }
    if (std::isfinite(number) && std::fabs(number) <= FLT_MAX) return;
    std::ostringstream what;
    what << (side == PinSide::Pins ? "value " : "panel value ") << instance << '.' << s.pin
         << ": pin '" << pin.name << "' (" << vxhost::DataTypeName(pin.datatype)
         << ") holds a float: " << number << " is beyond its range (" << FLT_MAX
         << " either way)";
    throw ToolError(what.str());
}

}  // namespace

PinSetting ResolveFilePin(vxhost::Host& host, const std::string& instance, const PinSetting& s,
                          const Patch& patch, std::ostream& warnings) {
    if (s.kind != PinSetting::Kind::Text || s.text.empty()) return s;
    const vxhost::Instance* i = host.FindInstance(instance);
    const int32_t index = i != nullptr ? i->FindPin(s.pin) : -1;
    if (index < 0) return s;  // the host's setter reports it
    const vxhost::PinInfo& pin = i->Pin(index).info;
    if (pin.datatype != DT_STRING || (pin.flags & IO_FILE_PIN) == 0) return s;
    PinSetting resolved = s;
    resolved.text = PatchRelative(patch, s.text);
    std::string why;
    try {
        RequireRegularFile(resolved.text);
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(resolved.text, error);
        if (!error && size > kMaxFilePinBytes)
            why = resolved.text + ": larger than " + std::to_string(kMaxFilePinBytes) + " bytes";
    } catch (const ToolError& e) {
        why = e.what();
    }
    if (!why.empty())
        // The pin's name comes from the module, the file's from the patch.
        warnings << vxhost::PrintableText("warning: " + patch.path + ": " + s.place + ": " + why +
                                          "; " + instance + '.' + pin.name + " cannot use it")
                 << '\n';
    return resolved;
}

void SetPatchValue(vxhost::Host& host, const std::string& instance, const PinSetting& s,
                   PinSide side) {
    const auto set = [&](const auto& value) {
        if (side == PinSide::Pins) host.SetPinValue(instance, s.pin, value);
        else host.SetPanelValue(instance, s.pin, value);
    };
    if (s.kind != PinSetting::Kind::Bool) CheckFloatRange(host, instance, s, side);
    switch (s.kind) {
    case PinSetting::Kind::Number: set(s.number); break;
    case PinSetting::Kind::Text: set(s.text); break;
    case PinSetting::Kind::Bool: set(BoolText(host, instance, s, side)); break;
    }
}

}  // namespace vxtool
