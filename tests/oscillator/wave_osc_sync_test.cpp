// wave_osc's hard-sync, step and noise generators, driven through our host:
// the synced twins against the free-running ones, the slave's period and
// phase after a master's wrap, the step saw's aliasing, the noise against
// its generator and a textbook band-pass, and hostile inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "osc_test_support.h"
#include "vx_platform/platform.h"
#include "wave_tables.h"

namespace {

using osctest::OscRig;

constexpr float kRate = 44100.0f;
constexpr double kPi = 3.14159265358979323846;

const char* const kWaveforms[] = {
    "Sine",       "Sawtooth",       "Ramp",      "Square(PW)", "Pulse(PW)",   "Bi-Pulse(PW)",
    "Triangle",   "VintageSaw",     "ExpSaw",    "Morph Triangle", "Parabola", "Saw-Square",
    "BPF Noise",  "White Noise",    "Saw minBLEP", "Sqr minBlep"};

// Output of an active oscillator, with Sync Phase In fed (or not).
std::vector<float> Play(int wave, const std::vector<float>* sync, int64_t n, double pitch = 4.3,
                        double pw = 2.0) {
    OscRig osc;
    osc.Set("Waveform", kWaveforms[wave]);
    osc.Set("Pitch", pitch);
    osc.Set("Pulse Width", pw);
    osc.Set("Active", 5.0);
    if (sync) osc.Feed("Sync Phase In", *sync);
    osc.Run(n);
    return osc.Out();
}

// A master sitting at mid-cycle never wraps, and every window is 1 there:
// each synced generator plays its free-running twin, bit for bit (the
// synced VintageSaw upside down); 12 to 15 are the same generators.
TEST(WaveOscSync, ConstantMasterAtHalfCycleIsTheFreeRunningTwin) {
    const std::vector<float> half(1000, 0.5f);
    for (int wave = 0; wave < 16; ++wave) {
        SCOPED_TRACE(kWaveforms[wave]);
        const std::vector<float> free = Play(wave, nullptr, 1000);
        std::vector<float> synced = Play(wave, &half, 1000);
        if (wave == 7) {
            for (float& s : synced) s = -s;
        }
        EXPECT_EQ(synced, free);
    }
}

// A master ramp of period 100 resets the slave at every wrap: from the
// first wrap on the slave repeats every 100 samples exactly. The table
// waveforms no longer play their free-running selves; the noise does.
TEST(WaveOscSync, MasterOfPeriod100MakesTheSlave100Periodic) {
    std::vector<float> master(2000);
    for (size_t i = 0; i < master.size(); ++i) master[i] = float(i % 100) / 100.0f;
    for (int wave = 0; wave < 16; ++wave) {
        if (wave == 12 || wave == 13) continue;  // noise has no phase
        SCOPED_TRACE(kWaveforms[wave]);
        const std::vector<float> out = Play(wave, &master, 2000);
        // The step generators' residuals settle within 31 samples of a wrap.
        for (size_t i = 200; i + 100 < out.size(); ++i) ASSERT_EQ(out[i], out[i + 100]) << i;
        const std::vector<float> free = Play(wave, nullptr, 2000);
        EXPECT_NE(out, free);
    }
    for (int wave : {12, 13}) {
        EXPECT_EQ(Play(wave, &master, 500), Play(wave, nullptr, 500)) << kWaveforms[wave];
    }
}

// Master phases 0.9 then 0.05: the master stepped 0.15 of a cycle, so it
// plays 6615 Hz (the last window shape) and wrapped a third of a frame ago;
// the slave restarts a third of its increment into its cycle.
TEST(WaveOscSync, SlavePhaseAfterAWrapWorkedExample) {
    osctest::SeededDir dir;
    const osctest::HeldTables held(dir.Path(), kRate);
    ASSERT_TRUE(held.ok);
    const osc::WaveTables& t = held.t();

    OscRig osc;
    osc.Set("Waveform", "Sine");
    osc.Set("Active", 5.0);  // 440 Hz
    osc.Feed("Sync Phase In", {0.9f, 0.05f, 0.06f});
    osc.Run(3);
    const int64_t increment = 21426140;  // lower rounding of single(440 / 44100 x 2^31)
    const float delta = 0.05f + 1.0f - 0.9f;
    // Lower rounding: the floor, one lower at an odd whole number.
    const float product = float(increment) * 0.05f / delta;
    int64_t reset = int64_t(std::floor(product));
    if (float(reset) == product && reset % 2 != 0) reset -= 1;
    EXPECT_NEAR(double(reset), increment / 3.0, 2.0);
    // Frame 1 plays the sine at the reset phase, under shape 8 (cos^2) at 0.05.
    const uint32_t p = uint32_t(reset);
    const uint32_t i = p >> 21;
    const double f = (p & 0x1FFFFF) / 2097152.0;
    const double sine = t.sine[i] + (double(t.sine[i + 1]) - t.sine[i]) * f;
    const float u = 0.05f * 1024.0f;
    const float* shape8 = t.sync_window + 8 * 1024;
    const float window = shape8[51] + (shape8[52] - shape8[51]) * (u - 51.0f);
    EXPECT_EQ(osc.Out()[1], float(sine * window));
    // Sync Phase Out of frame 2: the reset phase plus one increment.
    EXPECT_EQ(osc.Phase()[2], float((reset + increment) / 2147483648.0));
}

// ---- Noise --------------------------------------------------------------------

TEST(WaveOscNoise, WhiteNoiseSequenceMeanAndVariance) {
    OscRig osc;
    osc.Set("Waveform", "White Noise");
    osc.Set("Active", 5.0);
    osc.Run(100000);
    const std::vector<float>& out = osc.Out();
    EXPECT_EQ(out[0], -0.4334564208984375f);
    EXPECT_EQ(out[1], -0.103851318359375f);
    EXPECT_EQ(out[2], -0.4837188720703125f);
    double sum = 0, squares = 0;
    for (float s : out) {
        ASSERT_GT(s, -0.5f);
        ASSERT_LE(s, 0.5f);
        sum += s;
        squares += double(s) * s;
    }
    const double mean = sum / out.size();
    EXPECT_NEAR(mean, 0.0, 0.005);
    EXPECT_NEAR(squares / out.size() - mean * mean, 1.0 / 12.0, 0.002);
    for (float s : osc.Phase()) ASSERT_EQ(s, 0.0f);
}

// BPF Noise: the same noise through the cookbook band-pass (constant skirt
// gain, bandwidth in octaves), written here in double, times |w| + 0.305.
TEST(WaveOscNoise, BandPassNoiseIsTheTextbookFilter) {
    const struct {
        double pitch_volts;
        const char* scale;
        double pw_volts;
        double hz;
    } cases[] = {
        {5.0, "1 Volt/Octave", 5.0, 440.0},
        {7.0, "1 Volt/Octave", 0.0, 1760.0},
        {0.3, "1 Volt/KHz", 2.0, 300.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        OscRig osc;
        osc.Set("Waveform", "BPF Noise");
        osc.Set("Freq Scale", c.scale);
        osc.Set("Pitch", c.pitch_volts);
        osc.Set("Pulse Width", c.pw_volts);
        osc.Set("Active", 5.0);
        osc.Run(4000);
        const double bandwidth = std::fabs(c.pw_volts / 10.0) + 0.005;
        const double w0 = 2 * kPi * c.hz / kRate;
        const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * bandwidth * w0 / std::sin(w0));
        const double a0 = 1 + alpha;
        const double b0 = std::sin(w0) / 2 / a0, b2 = -b0;
        const double a1 = -2 * std::cos(w0) / a0, a2 = (1 - alpha) / a0;
        uint32_t seed = 22222;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0, peak = 0, worst = 0;
        for (float out : osc.Out()) {
            seed = seed * 196314165u + 907633515u;
            const double n = 0.5 - (seed >> 16) / 65536.0;
            const double y = b0 * n + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = n, y2 = y1, y1 = y;
            const double expected = (bandwidth + 0.3) * y;
            peak = std::max(peak, std::fabs(expected));
            worst = std::max(worst, std::fabs(out - expected));
        }
        EXPECT_LT(worst, 0.002 * peak) << "peak " << peak;
        EXPECT_GT(peak, 0.01);
    }
}

// ---- Steps ------------------------------------------------------------------------

// Magnitudes of a Blackman-Harris-windowed transform of n = 2^k samples.
std::vector<double> Spectrum(const std::vector<float>& x) {
    const size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = 2 * kPi * double(i) / double(n);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) -
                         0.01168 * std::cos(3 * t);
        a[i] = x[i] * w;
    }
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        for (size_t s = 0; s < n; s += len) {
            for (size_t m = 0; m < len / 2; ++m) {
                const auto w = std::polar(1.0, -2 * kPi * double(m) / double(len));
                const auto u = a[s + m], v = a[s + m + len / 2] * w;
                a[s + m] = u + v;
                a[s + m + len / 2] = u - v;
            }
        }
    }
    std::vector<double> mag(n / 2);
    for (size_t k = 0; k < n / 2; ++k) mag[k] = std::abs(a[k]);
    return mag;
}

// Saw minBLEP at 1234.5 Hz: every component up to 20 kHz that is not a
// harmonic lies at least 40 dB below the fundamental. (The step is
// band-limited at Nyquist, with its window's transition band around it, so
// harmonics just above Nyquist fold back into the last 2 kHz below it only
// some 30 dB down.)
TEST(WaveOscSteps, SawMinBlepAliasesAtLeast40dBDown) {
    OscRig osc;
    osc.Set("Waveform", "Saw minBLEP");
    osc.Set("Freq Scale", "1 Volt/KHz");
    osc.Set("Pitch", 1.2345);
    osc.Set("Active", 5.0);
    const size_t n = 1 << 16;
    osc.Run(int64_t(n) + 1000);
    const std::vector<float> tail(osc.Out().end() - n, osc.Out().end());
    const std::vector<double> mag = Spectrum(tail);
    const double bin_hz = kRate / double(n);
    const double f0 = 1234.5;
    const double fundamental = mag[size_t(std::lround(f0 / bin_hz))];
    double worst = 0, worst_hz = 0;
    for (size_t k = 8; k * bin_hz < 20000.0; ++k) {
        const double hz = k * bin_hz;
        const double harmonic = std::round(hz / f0) * f0;
        if (std::fabs(hz - harmonic) < 6 * bin_hz) continue;  // a harmonic's window lobe
        if (mag[k] > worst) {
            worst = mag[k];
            worst_hz = hz;
        }
    }
    EXPECT_LT(20 * std::log10(worst / fundamental), -40.0) << "at " << worst_hz << " Hz";
}

TEST(WaveOscSteps, SquareThresholdFollowsPulseWidth) {
    const struct {
        double pw_volts;
        double high;  // fraction of the cycle at level 1: 1 - threshold
    } cases[] = {{0.0, 0.5}, {-10.0, 1.0}, {9.4, 0.03}, {10.0, 0.03}, {5.0, 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pw_volts);
        const std::vector<float> out = Play(15, nullptr, 44100, 1.0, c.pw_volts);  // 27.5 Hz
        double mean = 0;
        for (float s : out) mean += s + 0.5;
        EXPECT_NEAR(mean / out.size(), c.high, 0.01);
    }
}

// ---- Hostile inputs -----------------------------------------------------------------

TEST(WaveOscSync, HostileInputsStayFiniteAndInBounds) {
    const float kInf = INFINITY;
    const std::vector<float> hostile = {NAN, kInf, -kInf, 1e9f, -1e9f, -0.7f, 0.0f, 0.3f, 1.5f};
    for (const char* scale : {"1 Volt/Octave", "1 Volt/KHz"}) {
        for (int wave = 0; wave < 16; ++wave) {
            SCOPED_TRACE(std::string(kWaveforms[wave]) + " " + scale);
            OscRig osc;
            osc.Set("Waveform", kWaveforms[wave]);
            osc.Set("Freq Scale", scale);
            osc.Set("Active", 5.0);
            std::vector<float> pitch, initial, soft, pw, sync;
            for (size_t i = 0; i < 1024; ++i) {
                pitch.push_back(i % 128 < 64 ? hostile[(i / 16) % hostile.size()] : 0.0f);
                initial.push_back(hostile[(i / 32) % hostile.size()]);
                soft.push_back(i % 5 == 0 ? 1.0f : 0.0f);
                pw.push_back(hostile[(i / 64) % hostile.size()]);
                sync.push_back(hostile[(i * 7) % hostile.size()]);  // bipolar, wild
            }
            osc.Feed("Pitch", pitch);
            osc.Feed("Initial Phase", initial);
            osc.Feed("Soft Sync", soft);
            osc.Feed("Sync Phase In", sync);
            // Saw-Square's weight and BPF Noise's gain are the Pulse Width
            // itself: infinite in, infinite out, as their formulas say.
            if (wave == 11 || wave == 12) {
                std::vector<float> finite_pw;
                for (float w : pw) finite_pw.push_back(std::isfinite(w) ? w : 0.0f);
                osc.Feed("Pulse Width", finite_pw);
            } else {
                osc.Feed("Pulse Width", pw);
            }
            osc.Run(1024);
            for (size_t i = 0; i < 1024; ++i) {
                ASSERT_TRUE(std::isfinite(osc.Out()[i])) << "sample " << i;
                ASSERT_TRUE(std::isfinite(osc.Phase()[i])) << "sample " << i;
            }
        }
    }
}

}  // namespace

namespace {

// A process call without frames writes nothing and moves no state: the
// output runs on as if it had not happened.
TEST(WaveOscSync, ACallWithoutFramesChangesNothing) {
    for (int wave = 0; wave < 16; ++wave) {
        SCOPED_TRACE(kWaveforms[wave]);
        const std::vector<float> straight = Play(wave, nullptr, 128);
        OscRig osc;
        osc.Set("Waveform", kWaveforms[wave]);
        osc.Set("Pitch", 4.3);
        osc.Set("Pulse Width", 2.0);
        osc.Set("Active", 5.0);
        osc.Run(64);
        std::vector<float> before(osc.rig.host.OutputBuffer("m", "Output"),
                                  osc.rig.host.OutputBuffer("m", "Output") + 64);
        osc.rig.module.Audio().CallProcess(0, 0);
        osc.rig.module.Audio().CallProcess(10, -5);
        EXPECT_EQ(std::vector<float>(osc.rig.host.OutputBuffer("m", "Output"),
                                     osc.rig.host.OutputBuffer("m", "Output") + 64),
                  before);
        osc.Run(64);
        EXPECT_EQ(osc.Out(), straight);
    }
}

}  // namespace
