// midi_rule_rewriter in a host of its own: rules on its text pins (or a rule
// file), MIDI sent into "MIDI In" at given clocks, and what left "MIDI Out"
// read back from the host's record of HM_SEND_MIDI. Every word read back is
// checked to be a legal MIDI word sent no earlier than the clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "module_rig.h"

namespace midi_test {

// A packed message at a sample clock.
struct Midi {
    uint32_t clock;
    uint32_t word;
    bool operator==(const Midi& o) const { return clock == o.clock && word == o.word; }
};

inline std::ostream& operator<<(std::ostream& os, const Midi& m) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "{%u: %02X %02X %02X}", m.clock, m.word & 0xFF,
                  (m.word >> 8) & 0xFF, (m.word >> 16) & 0xFF);
    if (m.word >> 24) std::snprintf(buffer, sizeof buffer, "{%u: %08X}", m.clock, m.word);
    return os << buffer;
}

// Channels count from 1, as the rules write them.
inline uint32_t Message(uint32_t status, int channel, int data1, int data2 = 0) {
    return status + uint32_t(channel - 1) + (uint32_t(data1) << 8) + (uint32_t(data2) << 16);
}
inline uint32_t Cc(int channel, int controller, int value) {
    return Message(0xB0, channel, controller, value);
}
inline uint32_t NoteOn(int channel, int key, int velocity) {
    return Message(0x90, channel, key, velocity);
}

// The words of a run of messages, all at one clock.
inline std::vector<Midi> At(uint32_t clock, std::vector<uint32_t> words) {
    std::vector<Midi> out;
    for (uint32_t w : words) out.push_back({clock, w});
    return out;
}

// Channel messages: a status byte 0x80-0xEF and data bytes below 0x80;
// system messages: the status byte and data bytes below 0x80; nothing in
// bits 24-31.
inline bool IsLegalWord(uint32_t word) {
    return (word >> 24) == 0 && (word & 0x80u) != 0 && (word & 0x8000u) == 0 &&
           (word & 0x800000u) == 0;
}

constexpr const char* kDeliverable = "midi_rule_rewriter.vxm";

struct Rewriter {
    explicit Rewriter(const std::vector<std::string>& rules = {},
                      const vxhost::HostConfig& config = vxtest::RigConfig())
        : rig(kDeliverable, config) {
        for (size_t i = 0; i < rules.size(); ++i) SetRule(int(i) + 1, rules[i]);
    }

    void SetRule(int number, const std::string& text) {
        rig.Set("Rule " + std::to_string(number), text);
    }

    // Sends every message into "MIDI In" at its clock and runs the host
    // past the last one; returns everything the module has sent so far.
    std::vector<Midi> Play(const std::vector<Midi>& in) {
        for (const Midi& m : in) rig.host.SendMidi("m", "MIDI In", m.clock, int32_t(m.word));
        uint32_t end = rig.host.Clock();
        for (const Midi& m : in) end = std::max(end, m.clock + 1);
        RunTo(end);
        return Sent();
    }

    void RunTo(uint32_t clock) {
        if (clock > rig.host.Clock()) rig.host.Run(clock - rig.host.Clock());
        else if (rig.host.Clock() == 0) rig.host.Run(1);
    }

    // What left "MIDI Out" (audio-side index 1), oldest first, at the time
    // stamp the module gave it.
    std::vector<Midi> Sent() const {
        std::vector<Midi> out;
        for (const vxhost::TranscriptEntry& e : rig.Requests(HM_SEND_MIDI)) {
            const Midi m{uint32_t(e.ptr), uint32_t(e.value)};
            EXPECT_EQ(e.index, 1) << "sent from MIDI Out";
            EXPECT_TRUE(IsLegalWord(m.word)) << m;
            EXPECT_GE(m.clock, e.clock) << m << " stamped before the clock";
            out.push_back(m);
        }
        return out;
    }

    vxtest::ModuleRig rig;
};

// The messages sent after the first n.
inline std::vector<Midi> After(const std::vector<Midi>& sent, size_t n) {
    return std::vector<Midi>(sent.begin() + std::min(n, sent.size()), sent.end());
}

}  // namespace midi_test
