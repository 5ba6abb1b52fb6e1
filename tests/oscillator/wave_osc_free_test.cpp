// The free-running table generators of wave_osc, driven through our host:
// pitch on both scales measured from Sync Phase Out, exact output against a
// long-double model of the waveform formulas, the identities between
// waveforms, pulse width, soft sync and hostile inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "osc_test_support.h"
#include "vx_platform/platform.h"
#include "wave_tables.h"

namespace {

using osctest::OscRig;

constexpr float kRate = 44100.0f;

const char* const kWaveforms[] = {"Sine",       "Sawtooth",   "Ramp",           "Square(PW)",
                                  "Pulse(PW)",  "Bi-Pulse(PW)", "Triangle",     "VintageSaw",
                                  "ExpSaw",     "Morph Triangle", "Parabola",   "Saw-Square"};

// One active oscillator of waveform `wave`, run for n samples.
struct Played {
    Played(const std::string& wave, double pitch_volts, double pw_volts, int64_t n,
           const std::string& scale = "1 Volt/Octave") {
        osc.Set("Waveform", wave);
        osc.Set("Freq Scale", scale);
        osc.Set("Pitch", pitch_volts);
        osc.Set("Pulse Width", pw_volts);
        osc.Set("Active", 5.0);
        osc.Run(n);
    }
    OscRig osc;
};

// The phase travelled per sample, from Sync Phase Out unwrapped, in cycles.
double CyclesPerSample(const std::vector<float>& phase, bool backwards) {
    double travelled = 0;
    for (size_t i = 1; i < phase.size(); ++i) {
        double d = double(phase[i]) - phase[i - 1];
        if (!backwards && d < 0) d += 1.0;
        if (backwards && d > 0) d -= 1.0;
        travelled += d;
    }
    return travelled / double(phase.size() - 1);
}

TEST(WaveOscFree, FrequencyOnBothScales) {
    const struct {
        double volts;
        const char* scale;
        double hz;  // 440 x 2^(V - 5), or V kHz; negative: the phase runs backwards
    } cases[] = {
        {5.0, "1 Volt/Octave", 440.0},
        {-5.0, "1 Volt/Octave", 440.0},  // only the magnitude counts
        {1.3, "1 Volt/Octave", 440.0 * std::pow(2.0, 1.3 - 5.0)},
        {7.77, "1 Volt/Octave", 440.0 * std::pow(2.0, 7.77 - 5.0)},
        {12.0, "1 Volt/Octave", 440.0 * std::pow(2.0, 9.9 - 5.0)},  // held at 9.9 volts
        {1.0, "1 Volt/KHz", 1000.0},
        {0.25, "1 Volt/KHz", 250.0},
        {4.4, "1 Volt/KHz", 4400.0},
        {-1.0, "1 Volt/KHz", -1000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.volts) + " V on " + c.scale);
        Played p("Sine", c.volts, 0.0, 4096, c.scale);
        const double hz = CyclesPerSample(p.osc.Phase(), c.hz < 0) * kRate;
        EXPECT_NEAR(hz / c.hz, 1.0, 2e-6);
    }
}

// ---- Exact output against a model ---------------------------------------------

// Lower rounding in long double: x - 0.5 to nearest, halves to even.
int64_t LowerRound(long double x) {
    const long double y = x - 0.5L;
    long double r = std::floor(y);
    const long double fraction = y - r;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(r, 2.0L) != 0)) r += 1;
    return int64_t(r);
}

long double Read(const float* row, uint32_t q) {
    const uint32_t i = q >> 21;
    const long double f = (long double)q / 2097152.0L - i;
    const long double a = row[i], b = row[(i + 1) % 1024];
    return a + (b - a) * f;
}

// The waveform formulas at phase p, written out again from their definitions.
long double Model(int wave, const osc::WaveTables& t, int32_t row, uint32_t p, uint32_t o,
                  float gain, float w) {
    const float* saw = t.saw + row;
    const float* par = t.parabola + row;
    const uint32_t m = 0x7FFFFFFF;
    switch (wave) {
    case 0: return Read(t.sine, p);
    case 1: return -Read(saw, p);
    case 2: return Read(saw, p);
    case 3: return Read(saw, p) - Read(saw, (p + o) & m);
    case 4: return Read(saw, p) - 0.5L * Read(saw, (p + o) & m);
    case 5: return Read(saw, p) - 0.5L * (Read(saw, (p + o) & m) + Read(saw, (p - o) & m));
    case 6: return Read(t.triangle + row, p);
    case 7: return -Read(t.vintage_saw + row, p);
    case 8: return -(Read(saw, p) - 0.3L * Read(par, (p + o) & m));
    case 9: return (Read(par, p) - Read(par, (p + o) & m)) * gain;
    case 10: return Read(par, p);
    default: return Read(saw, p) - (float(w + 1.0f) * 0.5L) * Read(saw, (p + 0x40000000u) & m);
    }
}

// Output and Sync Phase Out of every table waveform, sample for sample,
// against the model at 4.3 volts with a Pulse Width of 3 volts.
TEST(WaveOscFree, EveryWaveformMatchesTheModelExactly) {
    osctest::SeededDir dir;
    const osctest::HeldTables held(dir.Path(), kRate);
    ASSERT_TRUE(held.ok);
    const osc::WaveTables& t = held.t();

    // Pitch step at the sample 0.43: index, increment, row.
    const float x = 0.43f;
    const int64_t index = LowerRound((long double)x * 32768);
    auto increment_at = [&t](int64_t j) {
        return LowerRound(float((long double)t.frequency[j] / kRate * 2147483648.0L));
    };
    const long double f = (long double)x * 32768 - index;
    const int64_t a = increment_at(index), b = increment_at(index + 1);
    const int64_t increment = a + int64_t(std::trunc((long double)(b - a) * f));
    const int32_t row = t.note_row[index];
    const float w = 0.3f;

    for (int wave = 0; wave < 12; ++wave) {
        SCOPED_TRACE(kWaveforms[wave]);
        const long double scale = wave == 9 ? 1020054732.8L : 1052266987.52L;
        const int64_t d = LowerRound(float(w * scale));
        const uint32_t o = uint32_t(d - 1073741824) & 0x7FFFFFFF;
        const float gain = t.inverse_sine[o >> 16];

        Played played(kWaveforms[wave], 4.3, 3.0, 300);
        const std::vector<float>& out = played.osc.Out();
        const std::vector<float>& phase_out = played.osc.Phase();
        ASSERT_EQ(out.size(), 300u);
        uint32_t p = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(phase_out[i], float((long double)p / 2147483648.0L)) << "sample " << i;
            ASSERT_EQ(out[i], float(Model(wave, t, row, p, o, gain, w))) << "sample " << i;
            p = uint32_t(p + increment) & 0x7FFFFFFF;
        }
    }
}

// ---- Identities -----------------------------------------------------------------

TEST(WaveOscFree, WaveformsThatAreTheSameAreTheSameBitForBit) {
    const double pitch = 3.7;
    auto play = [pitch](const char* wave, double pw) {
        return Played(wave, pitch, pw, 2000).osc.Out();
    };
    const std::vector<float> ramp = play("Ramp", 0.0);
    const std::vector<float> sawtooth = play("Sawtooth", 0.0);
    const std::vector<float> square = play("Square(PW)", 0.0);
    for (size_t i = 0; i < ramp.size(); ++i) ASSERT_EQ(sawtooth[i], -ramp[i]) << i;
    EXPECT_EQ(play("Saw-Square", -10.0), ramp) << "weight 0: the plain saw";
    EXPECT_EQ(play("Saw-Square", 10.0), square) << "weight 1: two saws half a cycle apart";
    EXPECT_EQ(play("Bi-Pulse(PW)", 0.0), square) << "both reads half a cycle away";
}

// Square(PW) is the difference of two falling saws o = 0.5 - 0.49 w of a
// cycle apart: high (above 0) for o of each cycle. Counted over whole
// cycles, from the first wrap of Sync Phase Out to the last.
TEST(WaveOscFree, SquareDutyFollowsPulseWidth) {
    for (double w : {-0.9, -0.5, 0.0, 0.3, 0.9}) {
        SCOPED_TRACE(w);
        Played p("Square(PW)", 1.0, 10.0 * w, 44100);  // 27.5 Hz
        const std::vector<float>& phase = p.osc.Phase();
        std::vector<size_t> wraps;
        for (size_t i = 1; i < phase.size(); ++i) {
            if (phase[i] < phase[i - 1]) wraps.push_back(i);
        }
        ASSERT_GE(wraps.size(), 20u);
        size_t high = 0;
        for (size_t i = wraps.front(); i < wraps.back(); ++i) high += p.osc.Out()[i] > 0.0f;
        EXPECT_NEAR(double(high) / double(wraps.back() - wraps.front()), 0.5 - 0.49 * w, 0.002);
    }
}

// A rise of Soft Sync above 0 restarts the phase at Initial Phase, once per rise.
TEST(WaveOscFree, SoftSyncRestartsAtInitialPhaseOncePerRise) {
    OscRig osc;
    osc.Set("Waveform", "Ramp");
    osc.Set("Initial Phase", 2.5);  // a quarter cycle
    osc.Set("Active", 5.0);
    std::vector<float> soft(600, 0.0f);
    for (size_t i = 100; i < 300; ++i) soft[i] = 1.0f;  // rises at 100, stays up
    for (size_t i = 400; i < 600; ++i) soft[i] = 0.5f;  // falls at 300, rises at 400
    osc.Feed("Soft Sync", soft);
    osc.Run(600);
    const std::vector<float>& phase = osc.Phase();
    EXPECT_EQ(phase[0], 0.25f) << "open and selection start at Initial Phase";
    EXPECT_EQ(phase[100], 0.25f);
    EXPECT_EQ(phase[400], 0.25f);
    for (size_t i : {101u, 200u, 299u, 300u, 301u, 401u}) {
        EXPECT_NE(phase[i], 0.25f) << "no reset at " << i;
    }
}

// ---- Hostile inputs -------------------------------------------------------------

TEST(WaveOscFree, HostileInputsGiveFiniteOutput) {
    const float kInf = INFINITY;
    const std::vector<float> hostile = {NAN, kInf, -kInf, 1e9f, -1e9f, 3e38f, 0.0f, 1.0f};
    for (const char* scale : {"1 Volt/Octave", "1 Volt/KHz"}) {
        for (int wave = 0; wave < 12; ++wave) {
            SCOPED_TRACE(std::string(kWaveforms[wave]) + " " + scale);
            OscRig osc;
            osc.Set("Waveform", kWaveforms[wave]);
            osc.Set("Freq Scale", scale);
            osc.Set("Active", 5.0);
            std::vector<float> pitch, initial, soft, pw;
            for (size_t i = 0; i < 512; ++i) {
                pitch.push_back(hostile[i % hostile.size()]);
                initial.push_back(hostile[(i / 8) % hostile.size()]);
                soft.push_back(i % 3 == 0 ? 1.0f : 0.0f);
                pw.push_back(hostile[(i / 64) % hostile.size()]);
            }
            osc.Feed("Pitch", pitch);
            osc.Feed("Initial Phase", initial);
            osc.Feed("Soft Sync", soft);
            // Saw-Square's weight is the Pulse Width itself: an infinite
            // weight gives an infinite output, as the formula says.
            if (wave != 11) osc.Feed("Pulse Width", pw);
            osc.Run(512);
            for (size_t i = 0; i < 512; ++i) {
                ASSERT_TRUE(std::isfinite(osc.Out()[i])) << "sample " << i;
                ASSERT_GE(osc.Phase()[i], 0.0f);
                ASSERT_LE(osc.Phase()[i], 1.0f);
            }
        }
    }
}

}  // namespace
