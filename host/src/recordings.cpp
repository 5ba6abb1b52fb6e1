/*
 * Collects what chosen pins put out: audio samples block by block, and MIDI messages with their
 * clocks. A pin must be added before its output is kept, and lookups go by instance and pin name.
 * Entries hold plain pointers to instances, which must therefore outlive them.
 */
#include "vx_host/recordings.h"

namespace vxhost {

void Recordings::Add(Instance& instance, int32_t pin) {
    // Adding a pin twice keeps one recording. A sink on the same pin doesn't count, so both can
    // exist side by side.
    for (const Entry& e : m_entries)
        if (e.instance == &instance && e.pin == pin && !e.sink) return;
    m_entries.push_back(Entry{&instance, pin, {}, nullptr});
}

void Recordings::AddSink(Instance& instance, int32_t pin, Sink sink) {
    m_entries.push_back(Entry{&instance, pin, {}, std::move(sink)});
}

const std::vector<float>* Recordings::Find(const std::string& instance,
                                           const std::string& pin) const {
    // Sink entries are passed over because their samples stay empty.
    for (const Entry& e : m_entries)
        if (!e.sink && e.instance->Name() == instance && e.pin == e.instance->FindPin(pin))
            return &e.samples;
    return nullptr;
}

void Recordings::Append(int32_t frames) {
    for (Entry& e : m_entries) {
        const float* buffer = e.instance->Pin(e.pin).buffer;
        // A pin without a buffer adds nothing for this block, not silence, so its recording ends
        // up shorter.
        if (buffer == nullptr) continue;
        if (e.sink)
            e.sink(buffer, frames);
        else
            e.samples.insert(e.samples.end(), buffer, buffer + frames);
    }
}

void MidiRecordings::Add(Instance& instance, int32_t pin) {
    for (const Entry& e : m_entries)
        if (e.instance == &instance && e.pin == pin) return;
    m_entries.push_back(Entry{&instance, pin, {}});
}

const std::vector<TimedMidi>* MidiRecordings::Find(const std::string& instance,
                                                   const std::string& pin) const {
    for (const Entry& e : m_entries)
        if (e.instance->Name() == instance && e.pin == e.instance->FindPin(pin)) return &e.messages;
    return nullptr;
}

// Messages stay in the order of the calls, not sorted by clock.
void MidiRecordings::Keep(const Instance& from, int32_t pin, int32_t message, int64_t when) {
    for (Entry& e : m_entries)
        if (e.instance == &from && e.pin == pin) e.messages.push_back(TimedMidi{when, message});
}

}  // namespace vxhost
