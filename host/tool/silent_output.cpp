#include "silent_output.h"

#include "vx_host/printable_text.h"

namespace vxtool {

namespace {

// Input pins carrying volts that the patch leaves at 0 V.
std::vector<std::string> UnwiredInputsAtZero(const vxhost::Instance& instance) {
    std::vector<std::string> names;
    for (const vxhost::HostPin& pin : instance.Pins()) {
        const vxhost::PinInfo& info = pin.info;
        const bool volts = info.datatype == DT_FSAMPLE || info.datatype == DT_FLOAT32;
        if (info.direction == DR_IN && volts && info.HasAudioSide() && !info.name.empty() &&
            pin.sources.empty() && !pin.fed && pin.value.number == 0.0)
            names.push_back(info.name);
    }
    return names;
}

}  // namespace

std::string SilentOutputWarning(const vxhost::Instance& instance, const std::string& pin,
                                const SilenceWatch& watch) {
    if (!watch.Silent()) return "";
    // Pin names come from the module: escaped.
    std::string warning = "warning: " + instance.Name() + "." + vxhost::PrintableText(pin) +
                          " is 0 for the whole render";
    const std::vector<std::string> suspects = UnwiredInputsAtZero(instance);
    if (suspects.empty() || suspects.size() > kMaxSuspectInputs) return warning;
    warning += "; " + instance.Name() + "'s unwired inputs at 0 V:";
    for (size_t i = 0; i < suspects.size(); ++i)
        warning += (i == 0 ? " '" : ", '") + vxhost::PrintableText(suspects[i]) + "'";
    return warning;
}

}  // namespace vxtool
