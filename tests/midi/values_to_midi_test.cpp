// values_to_midi: its float-to-int rule and message checks alone
// (exhaustively over a range of floats, against an exact model of the rule),
// and the deliverable driven through our host with its MIDI output
// recorded: a Combined round trip for every legal status and channel, the
// legality of every status byte, the trigger paths and the channel a patch
// set, which no event may change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "message_from_values.h"
#include "module_rig.h"

namespace {

using midi_values::FloatToInt;

// The rule as the module's documentation words it: the floor of x, except
// that a value less than 1.5 * 2^-24 (about 0.00000009) below an integer
// gives that integer; exactly that far below, the even one of the two.
// Every float's distance to the next integer is exact in double.
int64_t FloorUnlessJustBelow(float x) {
    const double up = std::ceil(static_cast<double>(x));
    const double gap = up - static_cast<double>(x);
    const double limit = 1.5 * std::ldexp(1.0, -24);
    if (gap < limit) return static_cast<int64_t>(up);
    if (gap == limit) return std::fmod(up, 2.0) == 0.0 ? int64_t(up) : int64_t(up) - 1;
    return static_cast<int64_t>(up) - 1;
}

TEST(ValuesToMidiRule, FloatToIntOnEveryFloatOfARange) {
    // Every float with 2^-6 <= |x| < 2^9, and 0.
    for (float sign : {1.0f, -1.0f}) {
        uint32_t first, last;
        const float low = std::ldexp(1.0f, -6), high = std::ldexp(1.0f, 9);
        std::memcpy(&first, &low, 4);
        std::memcpy(&last, &high, 4);
        for (uint32_t bits = first; bits < last; ++bits) {
            float x;
            std::memcpy(&x, &bits, 4);
            x *= sign;
            const int64_t expected = FloorUnlessJustBelow(x);
            if (FloatToInt(x) != expected) {
                ADD_FAILURE() << "x = " << x << " (bits " << bits << ")";
                return;
            }
        }
    }
    EXPECT_EQ(FloatToInt(0.0f), 0);
}

TEST(ValuesToMidiRule, HandValuesAndValuesWithoutAnInteger) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x;
        int32_t expected;
    } cases[] = {
        {2.9999f, 2},
        {143.99999f, 143},          // not a legal status
        {144.0f, 144},
        {0.99999994f, 1},           // 6e-8 below 1
        {-8.940697e-8f, 0},         // exactly 1.5 * 2^-24 below 0: the even one
        {-1.0f, -1},
        {-0.5f, -1},
        {std::nanf(""), 0},         // NaN: 0, which no status or data uses
        {inf, std::numeric_limits<int32_t>::max()},
        {-inf, std::numeric_limits<int32_t>::min()},
        {1e10f, std::numeric_limits<int32_t>::max()},
        {-1e10f, std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToInt(c.x), c.expected) << c.x;
}

TEST(ValuesToMidiRule, LegalStatusesAndTheirParts) {
    for (int32_t status = -300; status < 300; ++status) {
        const bool legal =
            (status >= 0xF0 && status <= 0xFF) ||
            (status == 0x80 || status == 0x90 || status == 0xA0 || status == 0xB0 ||
             status == 0xC0 || status == 0xD0 || status == 0xE0);
        EXPECT_EQ(midi_values::PackedMessage({status, 1, 0, 0}) != 0, legal) << status;
    }
    const struct {
        midi_values::Parts parts;
        int32_t word;
    } cases[] = {
        {{0x90, 1, 60, 100}, 0x643C90},
        {{0x90, 16, 60, 100}, 0x643C9F},
        {{0x90, 0, 60, 100}, 0x643C90},     // below 1: channel 1
        {{0x90, -7, 60, 100}, 0x643C90},
        {{0x90, 17, 60, 100}, 0x643C90},    // the nibble of 16
        {{0x90, 5, 200, 255}, 0x7F4894},    // 7 bits of each data byte
        {{0x90, 5, -1, 128}, 0x007F94},
        {{0xF8, 9, 64, 0}, 0x0040F8},       // system: no channel
        {{0xB0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 0},
         0x0000BE},
    };
    for (const auto& c : cases) EXPECT_EQ(midi_values::PackedMessage(c.parts), c.word) << c.word;
}

// The deliverable with its MIDI output recorded.
struct Rig {
    Rig() : rig("values_to_midi.vxm") {
        rig.host.RecordMidi("m", "MIDI");
        rig.host.Run(64);
    }
    // Sets a pin; its change arrives with the next block.
    void Set(const char* pin, double value) {
        rig.Set(pin, value);
        rig.host.Run(64);
    }
    void Set(const char* pin, const char* text) {
        rig.Set(pin, text);
        rig.host.Run(64);
    }
    std::vector<int32_t> Sent() const {
        std::vector<int32_t> words;
        for (const vxhost::TimedMidi& m : rig.host.RecordedMidi("m", "MIDI"))
            words.push_back(m.message);
        return words;
    }
    vxtest::ModuleRig rig;
};

TEST(ValuesToMidi, CombinedRoundTripForEveryLegalStatusAndChannel) {
    Rig r;
    r.Set("Trigger MIDI from ", "Combined");
    std::vector<int32_t> expected;
    int32_t data = 0;
    for (int32_t status = 0x80; status <= 0xFF; status += (status < 0xF0 ? 0x10 : 1)) {
        for (int32_t channel = 0; channel < (status < 0xF0 ? 16 : 1); ++channel) {
            data = (data * 37 + 11) % 16384;
            const int32_t word = status + channel + (data & 0x7F) * 256 + (data >> 7) * 65536;
            r.Set("Float Combined", static_cast<double>(word));
            expected.push_back(word);
        }
    }
    EXPECT_EQ(expected.size(), 7u * 16u + 16u);
    EXPECT_EQ(r.Sent(), expected);
    // And each was sent at the clock of its change: one block apart.
    const auto& sent = r.rig.host.RecordedMidi("m", "MIDI");
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].clock, int64_t(128 + 64 * i));
}

TEST(ValuesToMidi, CombinedExamples) {
    Rig r;
    r.Set("Status", 176.0);
    r.Set("Channel", 3.0);
    r.Set("Data 1", 7.0);
    r.Set("Data 2", 9.0);
    r.Set("Trigger MIDI from ", "Combined");
    r.Set("Float Combined", double(0x403C91));
    r.Set("Float Combined", double(0x0040F8));
    // A status nibble below 0x80 holds no message: the separate inputs go.
    r.Set("Float Combined", double(0x403C71));
    EXPECT_EQ(r.Sent(), (std::vector<int32_t>{0x403C91, 0x0040F8, 0x0907B2}));
}

TEST(ValuesToMidi, EveryStatusByteIsSentOrDropped) {
    Rig r;
    r.Set("Trigger MIDI from ", "Status");
    r.Set("Channel", 2.0);
    std::vector<int32_t> expected;
    for (int32_t status = 0; status < 256; ++status) {
        r.Set("Status", static_cast<double>(status));
        const bool legal = status >= 0xF0 || (status >= 0x80 && (status & 0x0F) == 0);
        if (legal) expected.push_back(status + (status < 0xF0 ? 1 : 0));
    }
    EXPECT_EQ(r.Sent(), expected);
}

TEST(ValuesToMidi, TriggerPathsKeepTheChannelThePatchSet) {
    // A patch on channel 5: every path sends on channel nibble 4, however
    // often Status changes.
    Rig r;
    r.Set("Channel", 5.0);
    r.Set("Data 1", 60.0);
    r.Set("Data 2", 100.0);
    r.Set("Trigger MIDI from ", "Status");
    for (double status : {144.0, 128.0, 144.0, 176.0, 144.0}) r.Set("Status", status);
    r.Set("Trigger MIDI from ", "Data 1");
    r.Set("Data 1", 200.0);  // 200 & 0x7F = 72
    r.Set("Trigger MIDI from ", "Data 2");
    r.Set("Data 2", 1.0);
    r.Set("Trigger MIDI from ", "Channel");
    r.Set("Channel", 0.0);  // below 1: channel 1
    r.Set("Channel", 16.0);
    r.Set("Trigger MIDI from ", "Trigger");
    r.Set("Trigger", 1.0);
    r.Set("Trigger", 0.0);  // a change to false sends nothing
    r.Set("Trigger", 1.0);
    EXPECT_EQ(r.Sent(), (std::vector<int32_t>{0x643C94, 0x643C84, 0x643C94, 0x643CB4, 0x643C94,
                                              0x644894, 0x014894, 0x014890, 0x01489F, 0x01489F,
                                              0x01489F}));
    // The inputs are only read: the host's values are as the patch set them.
    EXPECT_EQ(r.rig.host.GetPin("m", "Channel").value.number, 16.0);
    EXPECT_EQ(r.rig.host.GetPin("m", "Data 1").value.number, 200.0);
}

TEST(ValuesToMidi, AnIllegalStatusIsNeverSent) {
    Rig r;
    r.Set("Trigger MIDI from ", "Status");
    r.Set("Status", 150.0);
    r.Set("Trigger MIDI from ", "Data 1");
    r.Set("Data 1", 10.0);  // the status is still 150: dropped
    r.Set("Trigger MIDI from ", "Status");
    r.Set("Status", 143.99999);  // 143: dropped
    r.Set("Status", 2.9999);     // 2: dropped
    r.Set("Status", 144.0);
    EXPECT_EQ(r.Sent(), (std::vector<int32_t>{0x000A90}));
}

// "Trigger MIDI from" outside its list (1 to 6), as a host can deliver it
// raw, names no input: no change sends, not even the change of the choice
// itself, until a listed choice comes back.
TEST(ValuesToMidi, TriggerChoiceOutsideTheListSendsNothing) {
    for (int from : {0, 7, -1, 99, 32767}) {
        SCOPED_TRACE(from);
        Rig r;
        r.Set("Status", 144.0);
        r.Set("Channel", 2.0);
        r.Set("Data 1", 60.0);
        r.Set("Data 2", 100.0);
        r.rig.host.SetPinValueUnchecked("m", "Trigger MIDI from ", from);
        r.rig.host.Run(64);
        r.Set("Trigger", 1.0);
        r.Set("Float Combined", double(0x403C91));
        r.Set("Status", 128.0);
        r.Set("Channel", 3.0);
        r.Set("Data 1", 61.0);
        r.Set("Data 2", 101.0);
        EXPECT_TRUE(r.Sent().empty());
        r.Set("Trigger MIDI from ", "Data 2");
        r.Set("Data 2", 102.0);
        EXPECT_EQ(r.Sent(), (std::vector<int32_t>{0x663D82}));
    }
}

TEST(ValuesToMidi, OnlyTheChosenPinSends) {
    Rig r;  // Trigger from Trigger (the default)
    r.Set("Status", 144.0);
    r.Set("Data 1", 1.0);
    r.Set("Float Combined", double(0x403C91));
    EXPECT_TRUE(r.Sent().empty());
    // The audio side only sleeps.
    for (const auto& e : r.rig.host.GetTranscript().Select(vxhost::EntryKind::Process))
        EXPECT_EQ(e.frames, 64);
    EXPECT_EQ(r.rig.Requests(HM_SLEEP).size(),
              r.rig.host.GetTranscript().Select(vxhost::EntryKind::Process).size());
}

}  // namespace
