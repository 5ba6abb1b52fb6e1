// midi_panic driven through our host, its MIDI output recorded: the panic
// words in their order, the latch, the gate's first sample, NaN and
// infinities on the gate, choices outside their lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "module_rig.h"
#include "recorded_midi.h"

namespace {

using midi_test::Recorded;
using midi_test::Sent;

// The panic words for one rise: per channel, 123 then 121 when both.
std::vector<int32_t> PanicWords(int message, int channel) {
    std::vector<int32_t> words;
    for (int c = 0; c < 16; ++c) {
        if (channel != 0 && c != channel - 1) continue;
        if (message != 1) words.push_back(0xB0 + c + (123 << 8));
        if (message != 0) words.push_back(0xB0 + c + (121 << 8));
    }
    return words;
}

struct Panic {
    Panic() : rig("midi_panic.vxm") { rig.host.RecordMidi("m", "MIDI Out"); }
    // Sets the gate (volts); the change arrives with the next block.
    void Gate(double volts) {
        rig.Set("Gate", volts);
        rig.host.Run(64);
    }
    std::vector<int32_t> Words() const {
        std::vector<int32_t> words;
        for (const auto& m : rig.host.RecordedMidi("m", "MIDI Out")) words.push_back(m.message);
        return words;
    }
    vxtest::ModuleRig rig;
};

TEST(MidiPanic, WordsForEveryMessageAndChannel) {
    for (int message = 0; message <= 2; ++message) {
        for (int channel = 0; channel <= 16; ++channel) {
            Panic p;
            p.rig.Set("Message", message);
            p.rig.Set("Channel", channel);
            p.Gate(5.0);
            EXPECT_EQ(p.Words(), PanicWords(message, channel)) << message << " " << channel;
            // Every word at the clock of the rise.
            for (const auto& m : p.rig.host.RecordedMidi("m", "MIDI Out")) EXPECT_EQ(m.clock, 0);
        }
    }
    // Two of them by hand.
    EXPECT_EQ(PanicWords(0, 10), std::vector<int32_t>{0x7BB9});
    EXPECT_EQ(PanicWords(2, 0).size(), 32u);
}

TEST(MidiPanic, LatchesUntilTheGateFalls) {
    Panic p;
    p.rig.Set("Message", "Both");
    p.rig.Set("Channel", "All");
    p.rig.host.Run(64);
    p.Gate(5.0);  // a rise: 32 words at clock 64
    p.rig.host.Run(640);  // stays high: nothing more
    p.Gate(7.0);          // still high: nothing
    p.Gate(-1.0);         // falls (0 or below)
    p.Gate(0.1);          // rises again: 32 more
    const auto& sent = p.rig.host.RecordedMidi("m", "MIDI Out");
    ASSERT_EQ(sent.size(), 64u);
    EXPECT_EQ(sent[0].clock, 64);
    EXPECT_EQ(sent[0].message, 0x7BB0);
    EXPECT_EQ(sent[31].message, 0x79BF);
    EXPECT_EQ(sent[32].clock, 64 + 64 + 640 + 64 + 64);
}

TEST(MidiPanic, LooksAtTheFirstSampleOfEachCallOnly) {
    // A pulse inside the first call, after its first sample: not seen.
    Panic p;
    std::vector<float> gate(64, 0.0f);
    for (int i = 10; i < 20; ++i) gate[i] = 1.0f;
    p.rig.Feed("Gate", gate);
    p.rig.host.Run(128);
    EXPECT_TRUE(p.Words().empty());
}

// The gate counts as high only when its first sample is above 0: a NaN is
// neither above nor below, so it fires nothing and ends a latch as a low gate
// does; +inf is high, -inf low.
TEST(MidiPanic, NotANumberAndInfinitiesOnTheGate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* why;
        std::vector<float> gates;  // volts, one block each
        std::vector<int64_t> rises;  // clocks of the rises that send
    } cases[] = {
        {"NaN alone fires nothing", {nan, nan}, {}},
        {"-inf is low", {-inf, -inf}, {}},
        {"+inf is high, once", {inf, inf}, {0}},
        {"NaN after a high gate ends the latch", {1.0f, nan, 1.0f}, {0, 128}},
        {"NaN while high fires nothing more", {1.0f, nan, nan, 1.0f, 1.0f}, {0, 192}},
        {"-inf ends the latch, +inf rises", {inf, -inf, inf}, {0, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Panic p;
        p.rig.Set("Channel", "10");
        // The host's checked setter refuses values that are not finite.
        for (float g : c.gates) {
            p.rig.host.SetPinValueUnchecked("m", "Gate", g);
            p.rig.host.Run(64);
        }
        Sent expected;
        for (int64_t clock : c.rises) expected.push_back({clock, 0x7BB9});
        EXPECT_EQ(Recorded(p.rig.host, "m", "MIDI Out"), expected);
    }
}

// Choices outside their lists, delivered raw: a Message other than the three
// sends nothing, and so does a Channel other than All and 1 to 16 (channel
// 17 would be nibble 16, which turns the control change 0xB0 into 0xC0).
TEST(MidiPanic, ChoicesOutsideTheListsSendNothing) {
    const struct {
        int message, channel;
    } cases[] = {{3, 1}, {-1, 0}, {32767, 10}, {2, 17}, {0, -1}, {1, 32767}, {2, -32768}};
    for (const auto& c : cases) {
        Panic p;
        p.rig.host.SetPinValueUnchecked("m", "Message", c.message);
        p.rig.host.SetPinValueUnchecked("m", "Channel", c.channel);
        p.Gate(5.0);
        EXPECT_TRUE(p.Words().empty()) << c.message << " " << c.channel;
        // A listed channel afterwards: the next rise sends again.
        p.rig.Set("Message", "All Notes Off");
        p.rig.Set("Channel", "16");
        p.Gate(0.0);
        p.Gate(5.0);
        EXPECT_EQ(p.Words(), std::vector<int32_t>{0x7BBF}) << c.message << " " << c.channel;
    }
}

TEST(MidiPanic, GateFromMidiToControl) {
    // Wired behind midi_to_control: the gate's status report at a note's
    // clock wakes the panic there, and the note's rise sends the words.
    vxhost::Host host(vxtest::RigConfig());
    host.AddInstance(vxtest::ModulePath("midi_to_control.vxm"), "notes");
    host.AddInstance(vxtest::ModulePath("midi_panic.vxm"), "panic");
    host.Connect("notes.Gate", "panic.Gate");
    host.SetPinValue("panic", "Channel", "10");
    host.RecordMidi("panic", "MIDI Out");
    host.SendMidi("notes", "MIDI In", 100, 0x403C90);
    host.SendMidi("notes", "MIDI In", 150, 0x003C80);
    host.SendMidi("notes", "MIDI In", 200, 0x403C90);
    host.Run(256);
    EXPECT_EQ(Recorded(host, "panic", "MIDI Out"), (Sent{{100, 0x7BB9}, {200, 0x7BB9}}));
}

}  // namespace
