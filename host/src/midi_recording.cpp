// The Host's MIDI recordings: every message a recorded MIDI output sends,
// with the clock it was stamped with, whether or not a wire takes it.
#include "vx_host/error.h"
#include "vx_host/host.h"

namespace vxhost {

void Host::RecordMidi(const std::string& instance, const std::string& pin) {
    auto [i, p] = Resolve(instance, pin, "record");
    const PinInfo& info = i->Pin(p).info;
    if (!info.IsOutput() || !info.IsMidi() || !info.HasAudioSide())
        throw HostError("record " + PinPlace(*i, p) + ": not a MIDI output");
    for (const MidiRecording& r : m_midi_recordings)
        if (r.instance == i && r.pin == p) return;
    m_midi_recordings.push_back(MidiRecording{i, p, {}});
}

const std::vector<TimedMidi>& Host::RecordedMidi(const std::string& instance,
                                                 const std::string& pin) const {
    for (const MidiRecording& r : m_midi_recordings)
        if (r.instance->Name() == instance && r.pin == r.instance->FindPin(pin))
            return r.messages;
    throw HostError("record " + instance + "." + pin + ": not recorded");
}

void Host::KeepMidi(const Instance& from, int32_t pin, int32_t message, int64_t when) {
    for (MidiRecording& r : m_midi_recordings)
        if (r.instance == &from && r.pin == pin) r.messages.push_back(TimedMidi{when, message});
}

}  // namespace vxhost
