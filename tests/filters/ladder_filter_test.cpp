// The ladder_filter deliverable through our host: identity and pins, every
// output's exact first samples against an independent long-double model of
// the ladder, its small-signal responses against the bilinear ladder's
// theory, resonance at and below self-oscillation, the bit-exact relations
// between its modes and channel layouts, the coefficient refresh schedule,
// the library-wide anti-denormal offset, and its conversation with the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "declared_pins.h"
#include "module_rig.h"
#include "noise.h"
#include "sleep_protocol.h"
#include "vx_host/vx_host.h"

namespace {

using vxtest::ModuleRig;

const char kLadder[] = "ladder_filter.vxm";
const char* const kModes[] = {"bypass", "6dB lp", "12dB lp", "18dB lp", "24dB lp",
                              "12dB bp", "6dB hp", "hp",      "br",      "peak"};
constexpr double kPi = 3.14159265358979323846;

void RecordBoth(ModuleRig& rig) {
    rig.Record("out l");
    rig.Record("out r");
}

// ---- Identity and pins ---------------------------------------------------------

TEST(LadderFilter, IdentityAndPinsAsTheHostSeesThem) {
    const vxhost::ModuleDescription d = vxhost::DescribeModule(vxtest::ModulePath(kLadder));
    EXPECT_EQ(d.identity.name, "ZULfilter");
    EXPECT_EQ(d.identity.id, "ZULfilter");
    EXPECT_EQ(d.identity.about, " ");
    EXPECT_EQ(d.identity.sdk_version, 2230);
    vxtest::ExpectPins(d.pins, {
        {"in l", DR_IN, DT_FSAMPLE, "0", nullptr},
        {"in r", DR_IN, DT_FSAMPLE, "0", nullptr},
        {"f", DR_IN, DT_FSAMPLE, "5", nullptr},
        {"q", DR_IN, DT_FSAMPLE, "5", nullptr},
        {"mode", DR_IN, DT_CHOICE, nullptr,
         "bypass, 6dB lp, 12dB lp, 18dB lp, 24dB lp,12dB bp, 6dB hp, hp, br, peak"},
        {"stereo", DR_IN, DT_CHOICE, nullptr, "mono, stereo"},
        {"update", DR_IN, DT_CHOICE, nullptr, "sample=1,2=2,3=3,4=4,6=6,8=8,12=12,16=16"},
        {"out l", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
        {"out r", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
    });

    vxtest::ExpectAudioSideOnly(kLadder, 2230);
}

// ---- Exact outputs ---------------------------------------------------------------

// The ladder as the filter must compute it, written from its description in
// long double: every named value rounded to float where it is formed. The
// coefficients come from the cutoff and resonance formulas at long double
// precision too, at refresh points counted from the first sample (sample n
// refreshes when n is a multiple of the update, which stays constant over
// a run). The anti-denormal offset is left out: the inputs keep every state
// far above 1e-18, where adding it changes no float.
class Model {
public:
    explicit Model(float rate) : m_rate(rate) {}

    int16_t mode = 0;
    int16_t update = 1;
    bool stereo = false;

    void ModeEvent() { m_last_q = std::numeric_limits<float>::quiet_NaN(); }
    void StereoEvent(bool on) {
        stereo = on;
        if (on) m_chain[1] = Chain();
    }

    void Sample(float xl, float xr, float f, float q, float& out_l, float& out_r) {
        if (m_n++ % uint32_t(update) == 0) {
            // r = 4.2 q, or 0.42 q in band-reject mode (float constants);
            // g = tan(pi 13.75 2^(10 f) / rate), its argument a float below
            // the limit 1.57 (pi a float as well).
            if (!(q == m_last_q)) {
                m_r = float(L(q) * (mode == 8 ? 0.42f : 4.2f));
                m_last_q = q;
            }
            if (!(f == m_last_f)) {
                const float w = float(std::exp2(10 * L(f)) * 13.75L * L(3.1415927f) / L(m_rate));
                m_g = float(std::tan(std::min(L(w), 1.57L)));
                m_last_f = f;
            }
        }
        if (mode == 0) {
            out_l = xl;
            out_r = stereo ? xr : xl;
            return;
        }
        out_l = Step(m_chain[0], xl);
        out_r = stereo ? Step(m_chain[1], xr) : out_l;
    }

private:
    using L = long double;
    struct Chain {
        float s0 = 0, s1 = 0, s2 = 0, s3 = 0, p = 0;
    };

    static float T(float v) {
        const L a = float(v * v);
        return float((a * (a + 105) + 945) / (a * (15 * a + 420) + 945));
    }

    float Step(Chain& c, float x) {
        const L g = m_g, r = m_r;
        const float h = float((L(x) + c.p) * 0.5L);
        c.p = x;
        const float t0 = T(float(h - r * c.s3)), t1 = T(c.s0), t2 = T(c.s1), t3 = T(c.s2),
                    t4 = T(c.s3);
        const float G0 = float(1 / (g * t1 + 1)), G1 = float(1 / (g * t2 + 1)),
                    G2 = float(1 / (g * t3 + 1)), G3 = float(1 / (g * t4 + 1));
        const float F3 = float(g * t3 * G3);
        const float F2 = float(g * t2 * G2 * F3);
        const float F1 = float(g * t1 * G1 * F2);
        const float F0 = float(g * t0 * G0 * F1);
        const float y3 = float((L(G3) * c.s3 + L(F3) * G2 * c.s2 + L(F2) * G1 * c.s1 +
                                L(F1) * G0 * c.s0 + L(F0) * x) /
                               (r * F0 + 1));
        const float u = float(t0 * (x - r * y3));
        const float y0 = float((g * u + c.s0) * (L(t1) * G0));
        const float y1 = float((g * y0 + c.s1) * (L(t2) * G1));
        const float y2 = float((g * y1 + c.s2) * (L(t3) * G2));
        const L g2 = float(m_g + m_g);
        c.s0 = float(c.s0 + (L(u) - y0) * g2);
        c.s1 = float(c.s1 + (L(y0) - y1) * g2);
        c.s2 = float(c.s2 + (L(y1) - y2) * g2);
        c.s3 = float(c.s3 + (L(y2) - L(t4) * y3) * g2);
        // Mono mixes modes 7 to 9 from the updated states, stereo from the
        // stage outputs.
        const L m0 = stereo ? L(y0) : c.s0, m1 = stereo ? L(y1) : c.s1,
                m2 = stereo ? L(y2) : c.s2, m3 = stereo ? L(y3) : c.s3;
        switch (mode) {
        case 1: return y0;
        case 2: return y1;
        case 3: return y2;
        case 4: return y3;
        case 5: return float(L(c.s1) - c.s3);
        case 6: return float(L(u) - y3);
        case 7: return float(u + m3 - 4 * (m0 + m2) + 6 * m1);
        case 8: return float(u - r * x - 4 * (m0 + m2) + 6 * m1);
        case 9: return float(u + r * m0);
        }
        return x;
    }

    float m_rate;
    float m_g = 0, m_r = 0;
    float m_last_f = std::numeric_limits<float>::quiet_NaN();  // none yet
    float m_last_q = std::numeric_limits<float>::quiet_NaN();
    uint32_t m_n = 0;  // samples since open
    Chain m_chain[2];
};

std::vector<float> Ramp(size_t n, float from, float to) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = from + (to - from) * float(i) / float(n);
    return v;
}

std::vector<float> Scaled(std::vector<float> v, float k) {
    for (float& x : v) x *= k;
    return v;
}

// A setting changed at a block start, as a user would change it.
struct Change {
    uint32_t at;
    const char* pin;  // "mode" or "stereo"
    int16_t value;
};

struct GoldenCase {
    std::string name;
    int16_t mode;
    bool stereo;
    int16_t update;
    std::vector<Change> changes;
    bool q_held = false;  // "q" at 0.5 throughout instead of a ramp
};

void ExpectModelOutputs(const GoldenCase& c) {
    SCOPED_TRACE(c.name);
    const size_t n = 42;
    const int32_t block = 7;  // changes fall on block starts
    const std::vector<float> xl = Scaled(vxtest::Noise(n, 11), 0.5f);
    const std::vector<float> xr = Scaled(vxtest::Noise(n, 29), 0.5f);
    const std::vector<float> f = Ramp(n, 0.3f, 0.8f);  // audio-rate cutoff, 88 Hz .. 2.8 kHz
    const std::vector<float> q = c.q_held ? std::vector<float>(n, 0.5f) : Ramp(n, 0.9f, 0.2f);

    ModuleRig rig(kLadder, vxtest::RigConfig(44100.0f, block));
    RecordBoth(rig);
    rig.Set("mode", double(c.mode));
    rig.Set("stereo", c.stereo ? "stereo" : "mono");
    rig.Set("update", double(c.update));
    rig.Feed("in l", xl);
    rig.Feed("in r", xr);
    rig.Feed("f", f);
    rig.Feed("q", q);
    // Status events of "in r" (which the filter passes over) inside blocks
    // cut them into stretches that start inside the buffers.
    rig.host.Start();
    for (uint32_t at : {3u, 11u, 19u, 20u, 33u}) {
        rig.host.QueueEvent("m", VxEvent{at, ET_PIN_UPDATE, ST_STATIC, 0, 1, nullptr});
    }
    uint32_t clock = 0;
    for (const Change& ch : c.changes) {
        rig.host.Run(int64_t(ch.at - clock));
        rig.Set(ch.pin, double(ch.value));
        clock = ch.at;
    }
    rig.host.Run(int64_t(n - clock));

    Model model(44100.0f);
    model.mode = c.mode;
    model.update = c.update;
    model.StereoEvent(c.stereo);
    std::vector<float> out_l(n), out_r(n);
    size_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        for (; next < c.changes.size() && c.changes[next].at == i; ++next) {
            const Change& ch = c.changes[next];
            if (std::string(ch.pin) == "mode") {
                model.mode = ch.value;
                model.ModeEvent();
            } else {
                model.StereoEvent(ch.value != 0);
            }
        }
        model.Sample(xl[i], xr[i], f[i], q[i], out_l[i], out_r[i]);
    }
    EXPECT_EQ(rig.Out("out l"), out_l);
    EXPECT_EQ(rig.Out("out r"), out_r);
}

TEST(LadderFilter, EveryModeMonoAndStereoMatchesTheModelSampleForSample) {
    for (int16_t mode = 0; mode < 10; ++mode) {
        for (bool stereo : {false, true}) {
            for (int16_t update : {1, 3}) {
                ExpectModelOutputs({std::string(kModes[mode]) + (stereo ? " stereo" : " mono") +
                                        ", update " + std::to_string(update),
                                    mode, stereo, update, {}});
            }
        }
    }
}

TEST(LadderFilter, ModeAndStereoChangesMatchTheModel) {
    const GoldenCase cases[] = {
        // "q" is rescaled at the first refresh after the change (sample 16).
        {"24dB lp to br at 14, update 4", 4, false, 4, {{14, "mode", 8}}},
        {"br to peak at 7, update 8", 8, true, 8, {{7, "mode", 9}}},
        // The right chain starts from rest at each switch to stereo.
        {"mono to stereo at 21", 7, false, 2, {{21, "stereo", 1}}},
        {"stereo again at 14 clears the right chain", 4, true, 1, {{14, "stereo", 1}}},
        {"stereo to mono at 14 and back at 28", 9, true, 1,
         {{14, "stereo", 0}, {28, "stereo", 1}}},
        {"bypass between two filtered stretches", 4, true, 1,
         {{14, "mode", 0}, {21, "mode", 4}}},
        // The refresh points run on through bypass (a point at 20 there,
        // the next at 24).
        {"bypass keeps the refresh schedule, update 4, mono", 4, false, 4,
         {{14, "mode", 0}, {21, "mode", 4}}},
        {"bypass keeps the refresh schedule, update 4, stereo", 9, true, 4,
         {{14, "mode", 0}, {21, "mode", 9}}},
        // With "q" unchanged only the mode change makes the refresh at 16
        // rescale it (2.1 becomes 0.21).
        {"24dB lp to br at 14, q held, update 4", 4, false, 4, {{14, "mode", 8}}, true},
        {"br to 12dB lp at 7, q held, stereo, update 2", 8, true, 2, {{7, "mode", 2}}, true},
    };
    for (const GoldenCase& c : cases) ExpectModelOutputs(c);
}

// ---- Theory -------------------------------------------------------------------------

// Steady-state gain and phase of out l for a sine of `period` samples,
// measured by a DFT over whole periods at the end of the run.
std::complex<double> SineResponse(int16_t mode, float q_sample, size_t period, float rate,
                                  bool stereo = false) {
    const double amplitude = 0.0001;  // small: every stage gain within 1e-7 of 1
    const size_t n = 40 * period + 20000;
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = float(amplitude * std::sin(2 * kPi * double(i) / double(period)));
    ModuleRig rig(kLadder, vxtest::RigConfig(rate, 256));
    RecordBoth(rig);
    rig.Set("mode", double(mode));
    rig.Set("stereo", stereo ? "stereo" : "mono");
    rig.Set("q", 10.0 * q_sample);
    rig.Feed("in l", x);
    rig.Feed("in r", x);
    rig.host.Run(int64_t(n));
    const auto& out = rig.Out("out l");
    std::complex<double> acc = 0, ref = 0;
    for (size_t i = n - 40 * period; i < n; ++i) {
        const std::complex<double> e = std::polar(1.0, -2 * kPi * double(i) / double(period));
        acc += double(out[i]) * e;
        ref += double(x[i]) * e;
    }
    return acc / ref;
}

TEST(LadderFilter, SmallSignalDcGainsOfTheLinearLadder) {
    // At DC every stage passes its input (y = u) and every state equals u,
    // so u = x - r u: u = x / (1 + r). Low-pass modes give 1 / (1 + r); the
    // band-pass and high-pass mixes cancel to 0; br gives u - r x - 8 u + 6 u
    // = -u - r x; peak gives u + r u = x. The right chain agrees.
    for (float q : {0.0f, 0.25f, 0.5f, 0.8f}) {
        for (bool stereo : {false, true}) {
            for (int16_t mode = 0; mode < 10; ++mode) {
                SCOPED_TRACE(std::string(kModes[mode]) + (stereo ? " stereo" : " mono") +
                             ", q " + std::to_string(q));
                const double r = (mode == 8 ? 0.42 : 4.2) * double(q);
                const double u = 1.0 / (1.0 + r);
                const double expected[] = {1, u, u, u, u, 0, 0, 0, -u - r, 1};
                const float x = 0.001f;
                ModuleRig rig(kLadder, vxtest::RigConfig(44100.0f, 256));
                RecordBoth(rig);
                rig.Set("mode", double(mode));
                rig.Set("stereo", stereo ? "stereo" : "mono");
                rig.Set("q", 10.0 * q);
                rig.Feed("in l", std::vector<float>(20000, x));
                rig.Feed("in r", std::vector<float>(20000, x));
                rig.host.Run(20000);
                EXPECT_NEAR(rig.Out("out l").back() / x, expected[mode], 1e-5);
                EXPECT_NEAR(rig.Out("out r").back() / x, expected[mode], 1e-5);
            }
        }
    }
}

TEST(LadderFilter, SmallSignalGainsAtTheCutoff) {
    // The filter is the bilinear transform of the analog ladder, prewarped
    // to the cutoff: each stage 1 / (1 + s), at s = j the stage gain is
    // 1 / (1 + j), and the loop gives H4 = G^4 / (1 + r G^4) = -1 / (4 - r).
    // 5 V is 440 Hz; at 44000 Hz that is a period of 100 samples.
    const struct {
        int16_t mode;
        float q;
        double gain;
        const char* why;
    } cases[] = {
        {1, 0.0f, 1 / std::sqrt(2.0), "one stage: 1/sqrt 2"},
        {2, 0.0f, 0.5, "two stages: 1/2"},
        {3, 0.0f, 1 / std::sqrt(8.0), "three stages"},
        {4, 0.0f, 0.25, "four stages, no feedback"},
        {4, 0.25f, 1 / (4 - 1.05), "r = 1.05"},
        {4, 0.5f, 1 / (4 - 2.1), "r = 2.1"},
        {4, 0.8f, 1 / (4 - 3.36), "r = 3.36"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::complex<double> h = SineResponse(c.mode, c.q, 100, 44000.0f);
        EXPECT_NEAR(std::abs(h) / c.gain, 1.0, 2e-5);
    }
}

TEST(LadderFilter, SelfOscillatesBoundedAtTheTopOfTheRangeAndDecaysBelowIt) {
    // r = 4.2 q: the linear loop gain at the cutoff is r / 4, so the ladder
    // rings on above r = 4 (the top of the range, 10 V, gives 4.2) and its
    // saturating stages hold the ring at a finite level; at 8 V (r = 3.36)
    // an impulse dies away to the anti-denormal floor.
    const struct {
        double q_volts;
        bool rings;
    } cases[] = {{10.0, true}, {8.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("q " + std::to_string(c.q_volts) + " V");
        ModuleRig rig(kLadder, vxtest::RigConfig(44100.0f, 256));
        RecordBoth(rig);
        rig.Set("mode", "24dB lp");
        rig.Set("q", c.q_volts);
        std::vector<float> kick(88200, 0.0f);
        kick[0] = 0.01f;
        rig.Feed("in l", kick);
        rig.host.Run(88200);
        const auto& out = rig.Out("out l");
        double peak = 0, tail = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out[i])) << i;
            peak = std::max(peak, double(std::fabs(out[i])));
            if (i >= 66150) tail = std::max(tail, double(std::fabs(out[i])));
        }
        if (c.rings) {
            EXPECT_GT(tail, 0.01);  // still ringing after 1.5 s, at more than 0.1 V
            EXPECT_LT(peak, 2.0);   // and bounded
        } else {
            EXPECT_LT(tail, 1e-15);
        }
    }
}

// ---- Bit-exact relations ------------------------------------------------------------

TEST(LadderFilter, NegativeResonanceActsAsNone) {
    // A negative "q" would make the feedback negative, and the solve's
    // denominator r F0 + 1 can then reach 0; the factor is held at 0
    // instead, so any "q" at or below 0 (and a NaN) filters exactly as 0 V.
    const size_t n = 4000;
    const std::vector<float> x = vxtest::Noise(n, 7);
    auto run = [&](float q) {
        ModuleRig rig(kLadder, vxtest::RigConfig(44100.0f, 64));
        RecordBoth(rig);
        rig.Set("mode", "24dB lp");
        rig.Feed("in l", x);
        rig.Feed("f", Ramp(n, 0.3f, 1.1f));  // up to the top of the cutoff range
        rig.Feed("q", std::vector<float>(n, q));
        rig.host.Run(int64_t(n));
        return rig.Out("out l");
    };
    const std::vector<float> none = run(0.0f);
    for (float q : {-0.05f, -0.5f, -10.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(run(q), none) << "q sample " << q;
    }
}


TEST(LadderFilter, BypassMonoAndStereoRelations) {
    // Bypass copies the inputs bit for bit; mono never reads "in r" and
    // writes "out l" to both outputs; stereo fed the same signal on both
    // sides gives the mono output on both in modes 1 to 6 (modes 7 to 9 mix
    // stage outputs instead of states in stereo).
    const size_t n = 3000;
    const std::vector<float> a = vxtest::Noise(n, 3);
    const std::vector<float> b = vxtest::Noise(n, 4);
    for (int16_t mode = 0; mode < 10; ++mode) {
        SCOPED_TRACE(kModes[mode]);
        ModuleRig mono(kLadder, vxtest::RigConfig(44100.0f, 64));
        ModuleRig stereo(kLadder, vxtest::RigConfig(44100.0f, 64));
        for (ModuleRig* rig : {&mono, &stereo}) {
            RecordBoth(*rig);
            rig->Set("mode", double(mode));
            rig->Feed("in l", a);
            rig->Feed("f", Ramp(n, 0.2f, 0.9f));
        }
        mono.Feed("in r", b);
        stereo.Set("stereo", "stereo");
        stereo.Feed("in r", a);
        mono.host.Run(int64_t(n));
        stereo.host.Run(int64_t(n));
        EXPECT_EQ(mono.Out("out r"), mono.Out("out l"));
        EXPECT_EQ(stereo.Out("out r"), stereo.Out("out l"));
        if (mode == 0) {
            EXPECT_EQ(mono.Out("out l"), a);
        }
        if (mode <= 6) {
            EXPECT_EQ(stereo.Out("out l"), mono.Out("out l"));
        } else {
            EXPECT_NE(stereo.Out("out l"), mono.Out("out l"));
        }
    }

    // Stereo bypass passes each side.
    ModuleRig rig(kLadder);
    RecordBoth(rig);
    rig.Set("stereo", "stereo");
    rig.Feed("in l", a);
    rig.Feed("in r", b);
    rig.host.Run(int64_t(n));
    EXPECT_EQ(rig.Out("out l"), a);
    EXPECT_EQ(rig.Out("out r"), b);
}

// The first sample at which two runs' left outputs differ.
size_t FirstDifference(const ModuleRig& a, const ModuleRig& b) {
    const auto& x = a.Out("out l");
    const auto& y = b.Out("out l");
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        if (x[i] != y[i]) return i;
    return SIZE_MAX;
}

TEST(LadderFilter, CoefficientsRefreshEveryUpdateSamplesAcrossStretches) {
    // Refreshes fall on sample 0 and every "update" samples after it,
    // counted across blocks and across stretches cut by events: a step of
    // "f" (or "q") at sample s shows at the first multiple of the update at
    // or after s. Blocks of 27 and events at odd clocks keep the stretches
    // out of step with it.
    const uint32_t cuts[] = {7, 45, 61, 99, 101, 130};
    const size_t n = 270;
    for (const char* input : {"f", "q"}) {
        for (int16_t update : {1, 2, 3, 4, 6, 8, 12, 16}) {
            for (size_t step : {size_t(13), size_t(50), size_t(77), size_t(161)}) {
                SCOPED_TRACE(std::string(input) + ", update " + std::to_string(update) +
                             ", step at " + std::to_string(step));
                ModuleRig plain(kLadder, vxtest::RigConfig(44100.0f, 27));
                ModuleRig stepped(kLadder, vxtest::RigConfig(44100.0f, 27));
                for (ModuleRig* rig : {&plain, &stepped}) {
                    RecordBoth(*rig);
                    rig->Set("mode", "6dB lp");
                    rig->Set("update", double(update));
                    rig->Feed("in l", vxtest::Noise(n));
                    std::vector<float> v(n, 0.5f);
                    if (rig == &stepped)
                        for (size_t i = step; i < n; ++i) v[i] = 0.6f;
                    rig->Feed(input, v);
                    rig->host.Start();
                    for (uint32_t clock : cuts) {
                        VxEvent e{clock, ET_PIN_UPDATE, ST_STATIC, 0, 1, nullptr};  // "in r"
                        rig->host.QueueEvent("m", e);
                    }
                    rig->host.Run(int64_t(n));
                }
                const size_t u = size_t(update);
                EXPECT_EQ(FirstDifference(plain, stepped), (step + u - 1) / u * u);
            }
        }
    }
}

// ---- The library-wide anti-denormal offset -----------------------------------------

TEST(LadderFilter, OneOffsetForTheWholeLibraryAddedAndFlippedAfterEveryCall) {
    // "f" at -150 V gives g = 0: the states then change only by the offset
    // added to s1 and s3 after each call, and "12dB lp" outputs s1 itself.
    // With silent input a lone filter's s1 goes o, 0, o, 0 (the sign flips
    // after each call); a call of no samples flips it once more; two filters
    // in one host each see the same sign every block, so they count up.
    const float o = 1e-18f;
    const int32_t block = 16;
    auto block_value = [&](const std::vector<float>& out, int b) {
        for (int i = 1; i < block; ++i) EXPECT_EQ(out[b * block + i], out[b * block]);
        return out[b * block];
    };
    {
        SCOPED_TRACE("lone filter, and a call of no samples");
        ModuleRig rig(kLadder, vxtest::RigConfig(44100.0f, block));
        RecordBoth(rig);
        rig.Set("mode", "12dB lp");
        rig.Set("f", -150.0);
        rig.host.Run(2 * block);
        rig.module.Audio().CallProcess(0, 0);
        rig.host.Run(2 * block);
        const auto& out = rig.Out("out l");
        const float first = block_value(out, 1);
        EXPECT_EQ(block_value(out, 0), 0.0f);
        EXPECT_EQ(std::fabs(first), o);
        EXPECT_EQ(block_value(out, 2), first) << "the empty call added the opposite sign";
        EXPECT_EQ(block_value(out, 3), 0.0f);
    }
    for (const char* stereo : {"mono", "stereo"}) {
        SCOPED_TRACE(std::string("s1 and s3 alike, ") + stereo);
        // "12dB bp" outputs s1 - s3: both take the offset, so it stays 0.
        ModuleRig rig(kLadder, vxtest::RigConfig(44100.0f, block));
        RecordBoth(rig);
        rig.Set("mode", "12dB bp");
        rig.Set("stereo", stereo);
        rig.Set("f", -150.0);
        rig.host.Run(4 * block);
        for (const char* pin : {"out l", "out r"}) {
            EXPECT_EQ(rig.Out(pin), std::vector<float>(4 * block, 0.0f)) << pin;
        }
    }
    {
        SCOPED_TRACE("two filters in one host");
        vxhost::Host host(vxtest::RigConfig(44100.0f, block));
        for (const char* name : {"a", "b"}) {
            host.AddInstance(vxtest::ModulePath(kLadder), name);
            host.SetPinValue(name, "mode", "12dB lp");
            host.SetPinValue(name, "f", -150.0);
            host.RecordOutput(name, "out l");
        }
        host.Run(4 * block);
        const auto& a = host.Recorded("a", "out l");
        const auto& b = host.Recorded("b", "out l");
        const float s = a[block];
        EXPECT_EQ(std::fabs(s), o);
        const float expected[] = {0.0f, s, s + s, (s + s) + s};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(a[k * block + 3], expected[k]) << "block " << k;
            EXPECT_EQ(b[k * block + 3], -expected[k]) << "block " << k;
        }
    }
}

TEST(LadderFilter, NoDenormalStatesInALongSilence) {
    // After a burst, two seconds of silence: the states decay towards 0 and
    // would pass through the denormal range; the offset holds them near
    // 1e-18, so no output (each a mix of the states) is subnormal.
    std::vector<float> burst = vxtest::Noise(88200 + 2000);
    std::fill(burst.begin() + 2000, burst.end(), 0.0f);
    for (bool stereo : {false, true}) {
        for (int16_t mode = 1; mode < 10; ++mode) {
            SCOPED_TRACE(std::string(kModes[mode]) + (stereo ? " stereo" : " mono"));
            ModuleRig rig(kLadder, vxtest::RigConfig(44100.0f, 256));
            RecordBoth(rig);
            rig.Set("mode", double(mode));
            rig.Set("stereo", stereo ? "stereo" : "mono");
            rig.Feed("in l", burst);
            rig.Feed("in r", burst);
            rig.host.Run(int64_t(burst.size()));
            for (const char* pin : {"out l", "out r"}) {
                size_t subnormal = 0;
                for (float v : rig.Out(pin)) subnormal += std::fpclassify(v) == FP_SUBNORMAL;
                EXPECT_EQ(subnormal, 0u) << pin;
            }
        }
    }
}

// ---- Conversation with the host -------------------------------------------------------

TEST(LadderFilter, StreamsFromOpenAndNeverSleeps) {
    using vxtest::NeverSleeps;
    const vxtest::SleepCase cases[] = {
        {"static input", 64, [](ModuleRig& rig) { rig.host.Run(640); }, "in l", 0, {},
         NeverSleeps()},
        {"input stops streaming", 64,
         [](ModuleRig& rig) {
             rig.Feed("in l", vxtest::Noise(100));
             rig.host.Run(640);
         },
         "in l", 100, {}, NeverSleeps()},
        {"stereo switched on while static", 50,
         [](ModuleRig& rig) {
             rig.host.Run(100);
             rig.Set("stereo", "stereo");
             rig.host.Run(500);
         },
         "stereo", 100, {}, NeverSleeps()},
    };
    for (const auto& c : cases) vxtest::ExpectSleepProtocol(kLadder, c);

    // Open reports both outputs as streaming, and nothing reports again.
    ModuleRig rig(kLadder);
    rig.Feed("in l", vxtest::Noise(100));
    rig.host.Run(640);
    const auto reports = rig.Requests(HM_PIN_STATUS);
    ASSERT_EQ(reports.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(reports[i].index, 7 + int32_t(i));
        EXPECT_EQ(reports[i].value, ST_STREAMING);
        EXPECT_EQ(uint32_t(reports[i].ptr), 0u);
    }
}

}  // namespace
