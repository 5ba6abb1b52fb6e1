// midi_to_control driven through our host: MIDI into "MIDI In", the three
// outputs recorded. Oracles: the exact rational value of every key, velocity
// and bend (the constants are dyadic, so the value is an integer times a
// power of two, rounded to float once); a list model of the note stack on
// random note streams; hand-computed values; the reports and sleep requests
// the host sees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "module_rig.h"
#include "words.h"

namespace {

using vxtest::FloatBits;

// Audio-side indices (every pin has one, equal to its number).
enum : int32_t { CHANNEL = 1, GATE = 4, PITCH = 5, VELOCITY = 6 };

// The 32-bit constants as integers times 2^-30 (both lie in [2^-7, 2^-6),
// so 24 bits of mantissa end at 2^-30).
int64_t Units(float constant) {
    const double scaled = std::ldexp(static_cast<double>(constant), 30);
    EXPECT_EQ(scaled, std::floor(scaled)) << "not a multiple of 2^-30";
    return static_cast<int64_t>(scaled);
}
const int64_t kSemitone = Units(0.008333334f);
const int64_t kVelocityStep = Units(0.007874016f);

// n * 2^exponent rounded to float once (int64 to float rounds to nearest,
// scaling by a power of two is exact here).
float Exact(int64_t n, int exponent) { return std::ldexp(static_cast<float>(n), exponent); }

// (key - 69) semitone steps from 0.5 (5 volts at note 69), in sample units.
float ExactPitch(int key) { return Exact((key - 69) * kSemitone + (int64_t(1) << 29), -30); }
float ExactVelocity(int velocity) { return Exact(velocity * kVelocityStep, -30); }
// (value - 8192) * range * semitone / 8192.
float ExactBend(int value, int range) { return Exact((value - 8192) * range * kSemitone, -43); }

int32_t Word(int status, int d1, int d2) { return status | d1 << 8 | d2 << 16; }

// One midi_to_control with its outputs recorded.
struct Rig {
    explicit Rig(bool transcript = true)
        : rig("midi_to_control.vxm", vxtest::RigConfig(44100.0f, 64, transcript)) {
        for (const char* out : {"Gate", "Pitch", "Velocity"}) rig.Record(out);
    }
    void Midi(uint32_t clock, int status, int d1, int d2) {
        rig.host.SendMidi("m", "MIDI In", clock, Word(status, d1, d2));
    }
    float Gate(size_t i) const { return rig.Out("Gate").at(i); }
    float Pitch(size_t i) const { return rig.Out("Pitch").at(i); }
    float Velocity(size_t i) const { return rig.Out("Velocity").at(i); }
    // Status reports the module made for pin, as (clock, status).
    std::vector<std::pair<uint32_t, int32_t>> Reports(int32_t pin) const {
        std::vector<std::pair<uint32_t, int32_t>> out;
        for (const auto& e : rig.Requests(HM_PIN_STATUS))
            if (e.index == pin) out.push_back({static_cast<uint32_t>(e.ptr), e.value});
        return out;
    }
    vxtest::ModuleRig rig;
};

TEST(MidiToControl, HandValues) {
    // Pitch and velocity values worked out by hand (and in the module's
    // documentation): note 69 is 5 V, a semitone a twelfth of a volt.
    const struct {
        int key, velocity;
        float pitch, level;
    } cases[] = {{69, 127, 0.5f, 1.0f},
                 {60, 64, 0.42499998f, 0.503937f},
                 {0, 1, -0.07500003f, 0.007874016f},
                 {127, 100, 0.98333335f, 0.78740156f}};
    Rig r;
    uint32_t clock = 10;
    for (const auto& c : cases) {
        r.Midi(clock, 0x90, c.key, c.velocity);
        r.Midi(clock + 5, 0x80, c.key, 0);
        clock += 10;
    }
    r.rig.host.Run(clock + 10);
    clock = 10;
    for (const auto& c : cases) {
        EXPECT_EQ(FloatBits(r.Pitch(clock)), FloatBits(c.pitch)) << c.key;
        EXPECT_EQ(FloatBits(r.Velocity(clock)), FloatBits(c.level)) << c.velocity;
        EXPECT_EQ(r.Gate(clock), 1.0f);
        EXPECT_EQ(r.Gate(clock + 5), 0.0f);
        clock += 10;
    }
}

TEST(MidiToControl, EveryKeyAndVelocityIsTheCorrectlyRoundedExactValue) {
    Rig r(false);
    // Key k pressed with velocity 127 - k (velocity 0 would be a release;
    // key 127 takes velocity 127 in a second pass), released 2 samples later.
    uint32_t clock = 4;
    for (int key = 0; key < 128; ++key, clock += 4) {
        r.Midi(clock, 0x90, key, key == 127 ? 127 : 127 - key);
        r.Midi(clock + 2, 0x80, key, 0);
    }
    r.rig.host.Run(clock + 4);
    clock = 4;
    for (int key = 0; key < 128; ++key, clock += 4) {
        const int velocity = key == 127 ? 127 : 127 - key;
        ASSERT_EQ(FloatBits(r.Pitch(clock)), FloatBits(ExactPitch(key))) << "key " << key;
        ASSERT_EQ(FloatBits(r.Velocity(clock)), FloatBits(ExactVelocity(velocity)))
            << "velocity " << velocity;
    }
}

TEST(MidiToControl, EveryBendValueAndRangeIsTheCorrectlyRoundedExactValue) {
    Rig r(false);
    r.rig.host.Run(64);
    for (int range = 0; range <= 12; ++range) {
        r.rig.Set("Bend Range", range);
        r.rig.host.Run(64);  // the range arrives at this block
        const uint32_t start = r.rig.host.Clock();
        for (int v = 0; v < 16384; ++v) r.Midi(start + v, 0xE0, v & 0x7F, v >> 7);
        r.rig.host.Run(16384);
        // No note held: Pitch is 0.0 + bend, the bend alone.
        for (int v = 0; v < 16384; ++v)
            ASSERT_EQ(FloatBits(r.Pitch(start + v)), FloatBits(ExactBend(v, range)))
                << "range " << range << " value " << v;
    }
    // The values the module's documentation names.
    EXPECT_EQ(ExactBend(16383, 2), 0.016664634f);
    EXPECT_EQ(ExactBend(0, 2), -0.016666668f);
    // Six semitones up: 6 x 0.008333334, a little above 0.05.
    EXPECT_EQ(ExactBend(12288, 12), 0.050000004f);
}

TEST(MidiToControl, PitchIsNotePlusBendInFloat) {
    Rig r;
    r.Midi(10, 0x90, 60, 100);
    r.Midi(20, 0xE0, 0x7F, 0x7F);
    r.rig.host.Run(64);
    EXPECT_EQ(FloatBits(r.Pitch(15)), FloatBits(ExactPitch(60)));
    EXPECT_EQ(FloatBits(r.Pitch(20)), FloatBits(ExactPitch(60) + ExactBend(16383, 2)));
}

// The note stack against a list model: oldest first, 64 entries, a release
// removes the oldest entry of its key, the top one sounds.
struct StackModel {
    std::vector<std::pair<int, int>> notes;
    float gate = 0.0f, pitch = 0.0f, velocity = 0.0f;

    void Sound() {
        pitch = ExactPitch(notes.back().first);
        velocity = ExactVelocity(notes.back().second);
    }
    void On(int key, int vel) {
        if (notes.size() == 64) return;
        notes.push_back({key, vel});
        gate = 1.0f;
        Sound();
    }
    void Off(int key) {
        if (notes.size() == 1 && notes[0].first == key) {
            notes.clear();
            gate = 0.0f;
            return;
        }
        if (notes.size() < 2) return;
        for (size_t i = 0; i < notes.size(); ++i) {
            if (notes[i].first != key) continue;
            const bool top = i + 1 == notes.size();
            notes.erase(notes.begin() + static_cast<long>(i));
            if (top) Sound();
            return;
        }
    }
    void AllOff() {
        notes.clear();
        gate = 0.0f;
    }
};

TEST(MidiToControl, NoteStackFollowsAListModelOnRandomStreams) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        Rig r(false);
        r.rig.Set("Retrigger", "Off");
        StackModel model;
        std::vector<StackModel> expected;
        // Seeds 1-3 press more than they release, so the stack passes 64;
        // few keys, so duplicates are common.
        const int press_weight = seed <= 3 ? 7 : 5;
        uint32_t clock = 3;
        for (int n = 0; n < 600; ++n, clock += 3) {
            const int key = 60 + static_cast<int>(random() % 8);
            const int velocity = 1 + static_cast<int>(random() % 127);
            const int what = static_cast<int>(random() % 10);
            if (what < press_weight) {
                r.Midi(clock, 0x90, key, velocity);
                model.On(key, velocity);
            } else if (what < 9) {
                // A release as Note Off or as Note On with velocity 0.
                if (random() % 2) {
                    r.Midi(clock, 0x80, key, 64);
                } else {
                    r.Midi(clock, 0x90, key, 0);
                }
                model.Off(key);
            } else if (seed > 3) {
                r.Midi(clock, 0xB0, 123, 0);
                model.AllOff();
            }
            expected.push_back(model);
        }
        r.rig.host.Run(clock + 3);
        for (size_t n = 0; n < expected.size(); ++n) {
            const size_t at = 3 + 3 * n;
            ASSERT_EQ(r.Gate(at), expected[n].gate) << "seed " << seed << " event " << n;
            ASSERT_EQ(FloatBits(r.Pitch(at)), FloatBits(expected[n].pitch))
                << "seed " << seed << " event " << n;
            ASSERT_EQ(FloatBits(r.Velocity(at)), FloatBits(expected[n].velocity))
                << "seed " << seed << " event " << n;
        }
    }
}

TEST(MidiToControl, FallsBackToThePreviousNote) {
    Rig r;
    r.Midi(10, 0x90, 60, 10);
    r.Midi(11, 0x90, 64, 20);
    r.Midi(12, 0x90, 67, 30);
    r.Midi(20, 0x80, 67, 0);  // back to 64
    r.Midi(30, 0x80, 60, 0);  // an older note: nothing audible
    r.Midi(40, 0x80, 64, 0);  // the last: gate off
    r.rig.host.Run(64);
    EXPECT_EQ(r.Pitch(20), ExactPitch(64));
    EXPECT_EQ(r.Velocity(20), ExactVelocity(20));
    EXPECT_EQ(r.Gate(20), 1.0f);
    EXPECT_EQ(r.Pitch(30), ExactPitch(64));
    EXPECT_EQ(r.Gate(39), 1.0f);
    EXPECT_EQ(r.Gate(40), 0.0f);
    // Pitch and velocity keep the last note.
    EXPECT_EQ(r.Pitch(63), ExactPitch(64));
    EXPECT_EQ(r.Velocity(63), ExactVelocity(20));
}

TEST(MidiToControl, SixtyFifthNoteIsIgnored) {
    Rig r;
    for (int n = 0; n < 64; ++n) r.Midi(10, 0x90, 40, 50);
    r.Midi(20, 0x90, 90, 120);
    r.rig.host.Run(64);
    EXPECT_EQ(r.Pitch(20), ExactPitch(40));
    EXPECT_EQ(r.Velocity(20), ExactVelocity(50));
    // Nothing was reported for it.
    for (const auto& report : r.Reports(PITCH)) EXPECT_NE(report.first, 20u);
}

TEST(MidiToControl, RetriggerLeavesOneZeroSampleAtTheNewNote) {
    for (const char* retrigger : {"On", "Off"}) {
        Rig r;
        r.rig.Set("Retrigger", retrigger);
        r.Midi(10, 0x90, 60, 100);
        r.Midi(20, 0x90, 62, 100);
        r.rig.host.Run(64);
        const bool on = std::string(retrigger) == "On";
        EXPECT_EQ(r.Gate(19), 1.0f) << retrigger;
        EXPECT_EQ(r.Gate(20), on ? 0.0f : 1.0f) << retrigger;
        EXPECT_EQ(r.Gate(21), 1.0f) << retrigger;
        std::vector<std::pair<uint32_t, int32_t>> expected = {{10, ST_CHANGED}};
        if (on) expected.insert(expected.end(), {{20, ST_CHANGED}, {21, ST_CHANGED}});
        EXPECT_EQ(r.Reports(GATE), expected) << retrigger;
    }
}

// Choices outside their lists, as a host can deliver them raw: a Channel
// that names no MIDI channel lets no message act, a Bend Range scales the
// bend by its number of semitones like any other, and a Retrigger other
// than On (0) leaves no gap.
TEST(MidiToControl, ChoicesOutsideTheirListsDeliveredRaw) {
    for (int channel : {17, 18, -1, 32767}) {
        Rig r;
        r.rig.host.SetPinValueUnchecked("m", "Channel", channel);
        for (int nibble = 0; nibble < 16; ++nibble) r.Midi(2 + 2 * nibble, 0x90 + nibble, 60, 100);
        r.Midi(40, 0xE0, 0, 127);
        r.rig.host.Run(64);
        for (size_t i = 0; i < 64; ++i) {
            ASSERT_EQ(r.Gate(i), 0.0f) << "channel " << channel << " sample " << i;
            ASSERT_EQ(r.Pitch(i), 0.0f) << "channel " << channel << " sample " << i;
        }
    }
    for (int range : {24, 13, -12}) {
        Rig r;
        r.rig.host.SetPinValueUnchecked("m", "Bend Range", range);
        r.Midi(10, 0xE0, 0, 96);  // 12288
        r.Midi(20, 0xE0, 0, 0);
        r.rig.host.Run(64);
        EXPECT_EQ(FloatBits(r.Pitch(10)), FloatBits(ExactBend(12288, range))) << range;
        EXPECT_EQ(FloatBits(r.Pitch(20)), FloatBits(ExactBend(0, range))) << range;
    }
    for (int retrigger : {2, -1, 255}) {
        Rig r;
        r.rig.host.SetPinValueUnchecked("m", "Retrigger", retrigger);
        r.Midi(10, 0x90, 60, 100);
        r.Midi(20, 0x90, 62, 100);
        r.rig.host.Run(64);
        EXPECT_EQ(r.Gate(20), 1.0f) << retrigger;
        EXPECT_EQ(r.Reports(GATE), (std::vector<std::pair<uint32_t, int32_t>>{{10, ST_CHANGED}}))
            << retrigger;
    }
}

TEST(MidiToControl, ControllersThatEndAllNotes) {
    const struct {
        int controller, value;
        bool ends;
    } cases[] = {{120, 0, true},  {120, 5, false}, {121, 0, false}, {122, 0, false},
                 {123, 0, true},  {124, 9, true},  {125, 0, true},  {126, 1, true},
                 {127, 0, true},  {1, 0, false}};
    for (const auto& c : cases) {
        Rig r;
        r.Midi(10, 0x90, 72, 90);
        r.Midi(20, 0xB0, c.controller, c.value);
        r.rig.host.Run(64);
        EXPECT_EQ(r.Gate(20), c.ends ? 0.0f : 1.0f) << c.controller << " " << c.value;
        // All notes off keeps pitch and velocity.
        EXPECT_EQ(r.Pitch(20), ExactPitch(72));
        EXPECT_EQ(r.Velocity(20), ExactVelocity(90));
    }
}

TEST(MidiToControl, IgnoredMessages) {
    // Other channels, system messages, aftertouch, program change, pressure.
    Rig r;
    r.rig.Set("Channel", "3");
    r.Midi(5, 0x92, 60, 100);  // channel 3: acts
    for (int status : {0x90, 0x93, 0x9F, 0xA2, 0xC2, 0xD2, 0xF0, 0xF8, 0xFF})
        r.Midi(10, status, 70, 80);
    r.Midi(20, 0x82, 60, 0);  // channel 3: ends it
    r.rig.host.Run(64);
    EXPECT_EQ(r.Pitch(10), ExactPitch(60));
    EXPECT_EQ(r.Gate(19), 1.0f);
    EXPECT_EQ(r.Gate(20), 0.0f);
}

TEST(MidiToControl, ChangingTheChannelEndsHeldNotes) {
    Rig r;
    r.Midi(10, 0x90, 60, 100);
    r.rig.host.Run(64);
    r.rig.Set("Channel", "5");  // arrives at clock 64
    r.rig.host.Run(64);
    EXPECT_EQ(r.Gate(63), 1.0f);
    EXPECT_EQ(r.Gate(64), 0.0f);
    EXPECT_EQ(r.Reports(GATE).back(), (std::pair<uint32_t, int32_t>{64, ST_CHANGED}));
}

TEST(MidiToControl, ReportsChangesAtTheirClockAndSleepsOneBlockAfter) {
    Rig r;
    r.Midi(100, 0x90, 60, 100);
    r.Midi(110, 0x90, 60, 100);  // same pitch and velocity: only the retrigger
    r.Midi(120, 0xE0, 0, 0x40);  // bend centre: no change, no report
    r.rig.host.Run(320);
    using Reports = std::vector<std::pair<uint32_t, int32_t>>;
    EXPECT_EQ(r.Reports(GATE), (Reports{{100, 1}, {110, 1}, {111, 1}}));
    EXPECT_EQ(r.Reports(PITCH), (Reports{{100, 1}}));
    EXPECT_EQ(r.Reports(VELOCITY), (Reports{{100, 1}}));
    // Open wrote one block and slept at once; the note at 110 (a retrigger
    // sample counts one more) keeps it writing until at least 110 + 64 + 1.
    std::vector<uint32_t> sleeps;
    for (const auto& e : r.rig.Requests(HM_SLEEP)) sleeps.push_back(e.clock);
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{0, 128}));
    // Asleep, the buffers keep the last values.
    EXPECT_EQ(r.Gate(319), 1.0f);
    EXPECT_EQ(r.Pitch(319), ExactPitch(60));
}

}  // namespace
