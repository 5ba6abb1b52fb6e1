#include "silent_output.h"

#include <algorithm>
#include <set>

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

// The instances that feed instance through audio wires, every one of their
// outputs wired into it silent, in the order its inputs first reach them.
std::vector<const vxhost::Instance*> SilentSources(const vxhost::Instance& instance,
                                                  const WiredSilence& wired) {
    std::vector<const vxhost::Instance*> sources;
    std::set<const vxhost::Instance*> sounding;
    for (const vxhost::HostPin& pin : instance.Pins()) {
        if (!pin.info.IsInput() || !pin.info.IsAudio()) continue;
        for (const vxhost::PinRef& source : pin.sources) {
            const vxhost::Instance* from = source.instance;
            if (from == &instance) continue;
            if (!wired.Silent(*from, source.pin)) {
                sounding.insert(from);
            } else if (std::find(sources.begin(), sources.end(), from) == sources.end()) {
                sources.push_back(from);
            }
        }
    }
    std::vector<const vxhost::Instance*> silent;
    for (const vxhost::Instance* from : sources)
        if (sounding.count(from) == 0) silent.push_back(from);
    return silent;
}

struct Start {
    const vxhost::Instance* instance;
    int32_t distance;  // wires between it and the recorded instance
};

// The furthest instance upstream of instance along silent sources (itself
// when none is silent), and how many wires away. found keeps what is known
// of each instance; its entry is made before the sources are looked at, so
// that a wire closing a cycle (which the host refuses) could not loop.
Start FurthestSilentSource(const vxhost::Instance& instance, const WiredSilence& wired,
                           std::map<const vxhost::Instance*, Start>& found) {
    const auto known = found.find(&instance);
    if (known != found.end()) return known->second;
    Start furthest{&instance, 0};
    found[&instance] = furthest;
    for (const vxhost::Instance* source : SilentSources(instance, wired)) {
        const Start up = FurthestSilentSource(*source, wired, found);
        if (up.distance + 1 > furthest.distance) furthest = {up.instance, up.distance + 1};
    }
    found[&instance] = furthest;
    return furthest;
}

}  // namespace

void WiredSilence::Watch(vxhost::Host& host) {
    for (vxhost::Instance* instance : host.Instances()) {
        const std::vector<vxhost::HostPin>& pins = instance->Pins();
        for (int32_t p = 0; p < static_cast<int32_t>(pins.size()); ++p) {
            const vxhost::PinInfo& info = pins[p].info;
            if (!info.IsOutput() || !info.IsAudio() || pins[p].sinks.empty()) continue;
            SilenceWatch& watch = m_watches[{instance, p}];
            host.StreamOutput(instance->Name(), "#" + std::to_string(p),
                              [&watch](const float* samples, int32_t frames) {
                                  watch.Add(samples, static_cast<size_t>(frames));
                              });
        }
    }
}

bool WiredSilence::Silent(const vxhost::Instance& instance, int32_t pin) const {
    const auto it = m_watches.find({&instance, pin});
    return it != m_watches.end() && it->second.Silent();
}

std::string SilentOutputWarning(const vxhost::Instance& instance, const std::string& pin,
                                const SilenceWatch& watch, const WiredSilence& wired) {
    if (!watch.Silent()) return "";
    // Pin names come from the module: escaped.
    std::string warning = "warning: " + instance.Name() + "." + vxhost::PrintableText(pin) +
                          " is 0 for the whole render";
    std::map<const vxhost::Instance*, Start> found;
    const vxhost::Instance& start = *FurthestSilentSource(instance, wired, found).instance;
    if (&start != &instance) warning += "; the silence starts at " + start.Name();
    const std::vector<std::string> suspects = UnwiredInputsAtZero(start);
    if (suspects.empty() || suspects.size() > kMaxSuspectInputs) return warning;
    warning += &start != &instance ? ": " : "; " + instance.Name() + ": ";
    for (size_t i = 0; i < suspects.size(); ++i)
        warning += (i == 0 ? "'" : ", '") + vxhost::PrintableText(suspects[i]) + "'";
    return warning + (suspects.size() == 1 ? " is" : " are") + " unwired and 0 V";
}

}  // namespace vxtool
