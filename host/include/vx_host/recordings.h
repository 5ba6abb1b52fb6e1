// What the host keeps of the outputs it records: every sample of an audio
// pin (1.0 = 10 V), every message of a MIDI output. An audio pin may instead
// be streamed: each block goes to a sink as it is rendered and nothing is
// kept, so that a recording of any length fits in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vx_host/instance.h"

namespace vxhost {

class Recordings {
public:
    // A block of a streamed pin: its samples and their number.
    using Sink = std::function<void(const float* samples, int32_t frames)>;

    // Keeps the pin's samples from the next block on (once per pin).
    void Add(Instance& instance, int32_t pin);
    // Hands the pin's blocks to sink from the next block on, keeping none
    // (every sink added gets every block).
    void AddSink(Instance& instance, int32_t pin, Sink sink);
    // The samples kept of the pin called pin, or null when it is not kept.
    const std::vector<float>* Find(const std::string& instance, const std::string& pin) const;
    // Appends the last block (frames samples) of every kept pin and hands it
    // to every sink. What a sink throws leaves this call.
    void Append(int32_t frames);

private:
    struct Entry {
        Instance* instance = nullptr;
        int32_t pin = -1;
        std::vector<float> samples;
        Sink sink;  // set: streamed, samples stay empty
    };
    std::vector<Entry> m_entries;
};

// A MIDI message as an output sent it: the clock it was stamped with and the
// packed word.
struct TimedMidi {
    int64_t clock = 0;
    int32_t message = 0;
};

class MidiRecordings {
public:
    // Keeps every message the pin sends from now on (once per pin).
    void Add(Instance& instance, int32_t pin);
    // The messages kept of the pin called pin, or null when it is not recorded.
    const std::vector<TimedMidi>* Find(const std::string& instance, const std::string& pin) const;
    // A message an output sent, kept when the output is recorded, whether or
    // not a wire takes it.
    void Keep(const Instance& from, int32_t pin, int32_t message, int64_t when);

private:
    struct Entry {
        Instance* instance = nullptr;
        int32_t pin = -1;
        std::vector<TimedMidi> messages;
    };
    std::vector<Entry> m_entries;
};

}  // namespace vxhost
