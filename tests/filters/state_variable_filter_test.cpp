// The state_variable_filter deliverable as the host sees it: identity and
// pins, its responses measured against the theory of a two-integrator
// state-variable filter, its stability over the whole input range, and its
// conversation with the host (output statuses, sleep, refresh schedule).
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "declared_pins.h"
#include "noise.h"
#include "svf_theory.h"
#include "vx_host/vx_host.h"

namespace {

using svf_theory::kPi;

constexpr float kRate = 44100.0f;
constexpr double kLn2 = 0.69314718055994531;

const char* const kOutputs[] = {"Lowpass", "Highpass", "Bandpass", "Bandreject"};
// Audio-side indices: every pin of this module has one, equal to its number.
enum : int32_t { SIGNAL = 0, PITCH = 1, RESONANCE = 2, LOWPASS = 5, BANDREJECT = 8 };

std::string ModulePath() { return vxtest::ModulePath("state_variable_filter.vxm"); }

using vxtest::Noise;

// A triangle from -1 to 1 and back, period samples long.
std::vector<float> Triangle(size_t n, size_t period) {
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        const double phase = double(i % period) / double(period);
        out[i] = float(phase < 0.5 ? -1.0 + 4.0 * phase : 3.0 - 4.0 * phase);
    }
    return out;
}

std::vector<float> Impulse(size_t n) {
    std::vector<float> out(n, 0.0f);
    out[0] = 1.0f;
    return out;
}

// One filter in a host of its own, every output recorded.
struct Rig {
    explicit Rig(int32_t block_size = 64, bool transcript = true)
        : host(Config(block_size, transcript)), svf(host.AddInstance(ModulePath(), "svf")) {
        for (const char* out : kOutputs) host.RecordOutput("svf", out);
    }

    static vxhost::HostConfig Config(int32_t block_size, bool transcript) {
        vxhost::HostConfig c;
        c.sample_rate = kRate;
        c.block_size = block_size;
        c.record_transcript = transcript;
        return c;
    }

    void Set(const char* pin, const std::string& text) { host.SetPinValue("svf", pin, text); }
    void Set(const char* pin, double volts) { host.SetPinValue("svf", pin, volts); }
    void Feed(const char* pin, std::vector<float> samples) {
        host.FeedInput("svf", pin, std::move(samples));
    }
    const std::vector<float>& Out(const char* pin) const { return host.Recorded("svf", pin); }

    // The host's requests from the filter with this opcode.
    std::vector<vxhost::TranscriptEntry> Requests(int32_t opcode) const {
        return host.GetTranscript().Requests(svf.Id(), opcode);
    }

    vxhost::Host host;
    vxhost::Instance& svf;
};

// ---- Identity and pins -------------------------------------------------------

TEST(StateVariableFilter, IdentityAndPinsAsTheHostSeesThem) {
    const vxhost::ModuleDescription d = vxhost::DescribeModule(ModulePath());
    EXPECT_EQ(d.identity.name, "Wendrick VUR");
    EXPECT_EQ(d.identity.id, "wk:VUR");
    EXPECT_EQ(d.identity.about,
              "Wendrick State Variable Filter v1.0\n\nSee included .txt for info.");
    EXPECT_EQ(d.identity.sdk_version, 2230);
    EXPECT_EQ(d.identity.flags, 0);
    EXPECT_EQ(d.identity.extra_flags, 0);

    vxtest::ExpectPins(d.pins, {
        {"Signal", DR_IN, DT_FSAMPLE, "0", nullptr},
        {"Pitch", DR_IN, DT_FSAMPLE, "5", nullptr},
        {"Resonance", DR_IN, DT_FSAMPLE, "0", nullptr},
        {"Freq Scale", DR_SETTING, DT_CHOICE, nullptr, "1 Volt/Octave,1 Volt/kHz"},
        {"Reso is", DR_SETTING, DT_CHOICE, "0", "1 Volt/4 dB,Q"},
        {"Lowpass", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
        {"Highpass", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
        {"Bandpass", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
        {"Bandreject", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
        {"Resolution", DR_SETTING, DT_CHOICE, "4",
         "Samplerate=1,Samplerate/2=2,Samplerate/4=4,Samplerate/8=8"},
    });
    // The defaults as values: "Pitch" 5 V, "Resolution" every 4th sample.
    EXPECT_EQ(d.defaults[1].number, 5.0);
    EXPECT_EQ(d.defaults[9].number, 4.0);
}

TEST(StateVariableFilter, PropertiesForAnotherIndexNameNothingButTheVersion) {
    const auto library = vxhost::Library::Load(ModulePath());
    static const char kUntouched[] = "untouched";
    VXModuleProperties p{kUntouched, kUntouched, kUntouched, -1, -1, -1};
    EXPECT_EQ(library->GetModuleProperties(1, &p), 0);
    EXPECT_EQ(p.name, kUntouched);
    EXPECT_EQ(p.id, kUntouched);
    EXPECT_EQ(p.about, kUntouched);
    EXPECT_EQ(p.extra_flags, -1);
    EXPECT_EQ(p.flags, -1);
    EXPECT_EQ(p.sdk_version, 2230);
}

TEST(StateVariableFilter, MakeModuleRefusesAllButTheAudioSide) {
    const auto library = vxhost::Library::Load(ModulePath());
    const struct {
        int32_t index;
        int32_t type;
        const char* why;
    } refused[] = {
        {1, 1, "only index 0 exists"},
        {0, 2, "no panel side"},
        {0, 3, "no such type"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(library->MakeModule(r.index, r.type, vxhost::HostCallback(), 0), nullptr)
            << r.why;
    }
}

// ---- Responses -----------------------------------------------------------------

struct Setting {
    const char* freq_scale;
    const char* reso_is;
    double pitch_volts;
    double resonance_volts;
};

std::string Describe(const Setting& s) {
    return std::string(s.freq_scale) + ", " + s.reso_is + ", pitch " +
           std::to_string(s.pitch_volts) + " V, resonance " + std::to_string(s.resonance_volts) +
           " V";
}

void Apply(Rig& rig, const Setting& s) {
    rig.Set("Freq Scale", s.freq_scale);
    rig.Set("Reso is", s.reso_is);
    rig.Set("Pitch", s.pitch_volts);
    rig.Set("Resonance", s.resonance_volts);
}

// The band-pass output's response to a unit impulse, n samples long.
std::vector<float> BandImpulseResponse(const Setting& s, size_t n) {
    Rig rig(256, false);
    Apply(rig, s);
    rig.Feed("Signal", Impulse(n));
    rig.host.Run(int64_t(n));
    return rig.Out("Bandpass");
}

TEST(StateVariableFilter, DcPassesLowAndBandRejectAndNothingElse) {
    // At rest under a constant input x the recursion's fixed point has
    // band = 0 (low stops moving), high = 0 (band stops moving), low = x.
    const Setting cases[] = {
        {"1 Volt/Octave", "1 Volt/4 dB", 5.0, 0.0},
        {"1 Volt/Octave", "Q", 7.0, 1.0},
        {"1 Volt/kHz", "1 Volt/4 dB", 2.0, 0.0},
        {"1 Volt/kHz", "Q", 0.5, 0.7},
    };
    for (const Setting& s : cases) {
        SCOPED_TRACE(Describe(s));
        Rig rig(64, false);
        Apply(rig, s);
        rig.Feed("Signal", std::vector<float>(44100, 0.5f));
        rig.host.Run(44100);
        EXPECT_NEAR(rig.Out("Lowpass").back(), 0.5f, 1e-5);
        EXPECT_NEAR(rig.Out("Highpass").back(), 0.0f, 1e-5);
        EXPECT_NEAR(rig.Out("Bandpass").back(), 0.0f, 1e-5);
        EXPECT_NEAR(rig.Out("Bandreject").back(), 0.5f, 1e-5);
    }
}

// The recursion's exact output. Each operation of the filter is a float
// operation, rounded to float before the next one; a model in long double
// that rounds after every operation is exact here, since the product or sum
// of two floats fits a long double's 64-bit significand and is then rounded
// once. The model keeps the two integrators of a state-variable filter, low
// and band, and computes per sample:
//   low  = low + f band
//   high = (x - low) - q band
//   band = band + f high
//   notch = high + low
struct SvfModel {
    float f;
    float q;
    float low = 0.0f;
    float band = 0.0f;

    static float Round(long double x) { return static_cast<float>(x); }
    // Lowpass, Highpass, Bandpass, Bandreject for input x.
    std::array<float, 4> Step(float x) {
        low = Round((long double)low + Round((long double)f * band));
        const float high = Round((long double)Round((long double)x - low) -
                                 Round((long double)q * band));
        band = Round((long double)band + Round((long double)f * high));
        return {low, high, band, Round((long double)high + low)};
    }
    // The same recursion carried in double and rounded to float only as it
    // leaves: what a filter that does not round each step would give.
    static std::vector<std::array<float, 4>> InDouble(double f, double q,
                                                      const std::vector<float>& in) {
        double low = 0.0, band = 0.0;
        std::vector<std::array<float, 4>> out;
        for (float x : in) {
            low = low + f * band;
            const double high = (x - low) - q * band;
            band = band + f * high;
            out.push_back({float(low), float(high), float(band), float(high + low)});
        }
        return out;
    }
};

TEST(StateVariableFilter, EveryOutputsFirstSamplesAreExact) {
    // "1 Volt/kHz" at 1 V and Q 4: the host puts 0.1f and 0.4f in the
    // buffers, so the cutoff is 0.1f * 10000 = 1000 Hz and the damping
    // 1 / (10 * 0.4f) = 0.25 (both products round to the whole number), and
    // f = 1000 * (2 pi / 44100), each step in float; 2 pi is 6.2831855f.
    const float w0 = SvfModel::Round((long double)6.2831855f / 44100.0f);
    const float f = SvfModel::Round(1000.0L * w0);
    const float q = 0.25f;
    const size_t n = 24;
    std::vector<float> step(n, 0.5f);
    const struct {
        const char* what;
        std::vector<float> in;
    } inputs[] = {{"impulse", Impulse(n)}, {"step of 5 V", step}};
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.what);
        Rig rig(64, false);
        rig.Set("Freq Scale", "1 Volt/kHz");
        rig.Set("Reso is", "Q");
        rig.Set("Pitch", 1.0);
        rig.Set("Resonance", 4.0);
        rig.Feed("Signal", input.in);
        rig.host.Run(int64_t(n));

        // Sample 0 by hand: low 0, high x, band f x, notch x.
        const float x0 = input.in[0];
        EXPECT_EQ(rig.Out("Lowpass")[0], 0.0f);
        EXPECT_EQ(rig.Out("Highpass")[0], x0);
        EXPECT_EQ(rig.Out("Bandpass")[0], SvfModel::Round((long double)f * x0));
        EXPECT_EQ(rig.Out("Bandreject")[0], x0);

        SvfModel model{f, q};
        const auto coarse = SvfModel::InDouble(f, q, input.in);
        for (size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(kOutputs[k]);
            SvfModel m = model;
            bool rounding_shows = false;  // the table tells the two roundings apart
            for (size_t i = 0; i < n; ++i) {
                const float want = m.Step(input.in[i])[k];
                EXPECT_EQ(rig.Out(kOutputs[k])[i], want) << "sample " << i;
                rounding_shows = rounding_shows || want != coarse[i][k];
            }
            EXPECT_TRUE(rounding_shows);
        }
    }
}

// Q mode: "Resonance" in volts is the filter's Q.
struct Ringing {
    const char* freq_scale;
    double pitch_volts;
    double q_factor;
    double hz;  // the cutoff the scale promises
};

TEST(StateVariableFilter, ImpulseRingsAtThePolesOfTheRecursion) {
    // f = 2 pi hz / rate and q = 1 / Q give the poles r e^(+-i theta) of
    // z^2 - (2 - f^2 - f q) z + (1 - f q): the band-pass output rings with a
    // period of 2 pi / theta samples and shrinks by r per sample.
    const Ringing cases[] = {
        {"1 Volt/Octave", 5.0, 10.0, 440.0},   // centre of the middle range
        {"1 Volt/Octave", 8.0, 4.0, 3520.0},   // centre of the upper range
        {"1 Volt/Octave", 1.0, 20.0, 27.5},    // centre of the lower range
        {"1 Volt/kHz", 1.0, 10.0, 1000.0},
        {"1 Volt/kHz", 0.25, 5.0, 250.0},
    };
    for (const Ringing& c : cases) {
        SCOPED_TRACE(std::string(c.freq_scale) + " " + std::to_string(c.hz) + " Hz");
        const double f = 2.0 * kPi * c.hz / kRate;
        const auto pole =
            svf_theory::Poles(svf_theory::FromCoefficients(f, 1.0 / c.q_factor)).first;
        const double period = 2.0 * kPi / std::arg(pole);
        const double decay = std::abs(pole);

        const size_t n = size_t(period * 40);
        const std::vector<float> band =
            BandImpulseResponse({c.freq_scale, "Q", c.pitch_volts, c.q_factor}, n);
        EXPECT_NEAR(svf_theory::RingingPeriod(band, 1, n) / period, 1.0, 1e-4);
        EXPECT_NEAR(std::log(svf_theory::DecayPerSample(band, 1, n)) / std::log(decay), 1.0, 1e-4);
    }
}

TEST(StateVariableFilter, BandPassPeakIsQ) {
    // The band-pass gain of a state-variable filter peaks at Q near its
    // cutoff; at 440 Hz the sampled recursion departs from that by < 0.1%.
    const double w0 = 2.0 * kPi * 440.0 / kRate;
    for (double q_factor : {0.5, 2.0, 5.0, 10.0, 20.0}) {
        SCOPED_TRACE("Q " + std::to_string(q_factor));
        const std::vector<float> band =
            BandImpulseResponse({"1 Volt/Octave", "Q", 5.0, q_factor}, 30000);
        EXPECT_NEAR(svf_theory::PeakGain(band, 0.5 * w0, 1.5 * w0) / q_factor, 1.0, 2e-3);
    }
}

// The cutoff the module runs with, in Hz, read back from the free ringing of
// its band-pass output: f = sqrt(1 - trace + det), hz = f rate / (2 pi).
// Read this way it is good to a few parts per million even at 14 Hz.
constexpr double kMeasurement = 2e-5;
double MeasuredCutoff(const Setting& s) {
    const size_t n = 20000;
    const std::vector<float> band = BandImpulseResponse(s, n);
    size_t end = 2;
    while (end < n && std::fabs(band[end]) > 1e-20f) ++end;
    const svf_theory::Characteristic c = svf_theory::FitRecurrence(band, 2, end);
    return svf_theory::FrequencyOf(c) * kRate / (2.0 * kPi);
}

TEST(StateVariableFilter, OctaveScaleCutoffIs440HzTimesTwoToTheVoltsLessFive) {
    // Each range approximates e^t by a fifth-order Taylor polynomial around
    // 1, 5 or 8 volts (t = (V - centre) ln 2), so the cutoff is within the
    // Taylor remainder of 440 * 2^(V - 5).
    const struct {
        double volts;
        double centre;
    } cases[] = {{0.0, 1.0}, {1.0, 1.0}, {2.0, 1.0}, {3.0, 1.0}, {3.49, 1.0},
                 {3.5, 5.0}, {4.0, 5.0}, {5.0, 5.0}, {6.0, 5.0}, {7.0, 5.0},
                 {7.5, 5.0}, {7.51, 8.0}, {8.0, 8.0}, {9.0, 8.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("volts " + std::to_string(c.volts));
        const double nominal = 440.0 * std::exp2(c.volts - 5.0);
        const double bound = svf_theory::TaylorRelativeBound((c.volts - c.centre) * kLn2);
        const double hz = MeasuredCutoff({"1 Volt/Octave", "Q", c.volts, 2.0});
        EXPECT_NEAR(hz / nominal, 1.0, bound + kMeasurement);
    }
}

TEST(StateVariableFilter, KhzScaleCutoffIsAThousandHzPerVolt) {
    for (double volts : {0.1, 0.25, 1.0, 2.0, 5.0}) {
        SCOPED_TRACE("volts " + std::to_string(volts));
        const double hz = MeasuredCutoff({"1 Volt/kHz", "Q", volts, 2.0});
        EXPECT_NEAR(hz / (volts * 1000.0), 1.0, kMeasurement);
    }
}

TEST(StateVariableFilter, OutputsStayBoundedOverTheWholeInputRange) {
    // Full-scale noise while "Pitch" and "Resonance" sweep -10 V..+10 V at
    // unrelated rates, on both scales and both resonance modes; the octave
    // sweep spends a third of its time below -3.3 V, where the cutoff rests
    // on its 0.1 Hz floor. A diverging recursion overflows to infinity within
    // a fraction of a second; a working one stays within a few hundred times
    // full scale (gains near the stability limit), far below the limit here.
    const size_t n = 3 * 44100;
    const struct {
        const char* freq_scale;
        const char* reso_is;
    } cases[] = {{"1 Volt/Octave", "1 Volt/4 dB"},
                 {"1 Volt/Octave", "Q"},
                 {"1 Volt/kHz", "1 Volt/4 dB"},
                 {"1 Volt/kHz", "Q"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.freq_scale) + ", " + c.reso_is);
        Rig rig(256, false);
        rig.Set("Freq Scale", c.freq_scale);
        rig.Set("Reso is", c.reso_is);
        rig.Feed("Signal", Noise(n));
        rig.Feed("Pitch", Triangle(n, 44100));
        rig.Feed("Resonance", Triangle(n, 16411));
        rig.host.Run(int64_t(n));
        for (const char* out : kOutputs) {
            float peak = 0.0f;
            for (float v : rig.Out(out)) {
                ASSERT_TRUE(std::isfinite(v)) << out;
                peak = std::max(peak, std::fabs(v));
            }
            EXPECT_LT(peak, 1e4f) << out;
        }
    }
}

TEST(StateVariableFilter, FarBelowZeroVoltsTheOctaveScaleRestsOnTheKhzScalesFloor) {
    // Below about -2.15 V the octave scale holds its cutoff at 0.1 Hz, the
    // floor the kHz scale has at 0 V and below: the two then run the very same
    // recursion and must agree sample for sample, bounded.
    Rig khz(256, false);
    khz.Set("Freq Scale", "1 Volt/kHz");
    khz.Set("Pitch", 0.0);
    khz.Feed("Signal", Noise(44100));
    khz.host.Run(44100);
    for (double volts : {-2.5, -5.0, -10.0}) {
        SCOPED_TRACE("volts " + std::to_string(volts));
        Rig octave(256, false);
        octave.Set("Pitch", volts);
        octave.Feed("Signal", Noise(44100));
        octave.host.Run(44100);
        for (const char* out : kOutputs) {
            const auto& a = octave.Out(out);
            const auto& b = khz.Out(out);
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i) {
                ASSERT_TRUE(std::isfinite(a[i])) << out << " at " << i;
                ASSERT_EQ(a[i], b[i]) << out << " at " << i;
            }
        }
    }
}

// ---- Conversation with the host ------------------------------------------------

using vxhost::EntryKind;
using vxhost::TranscriptEntry;

// This instance's transcript entries, in order.
std::vector<TranscriptEntry> Entries(const Rig& rig) {
    std::vector<TranscriptEntry> out;
    for (const TranscriptEntry& e : rig.host.GetTranscript().Entries())
        if (e.instance == rig.svf.Id()) out.push_back(e);
    return out;
}

// Checks that from the status event of `pin` delivered at `clock` on (and
// any others delivered with it), the module keeps processing until it has
// covered at least one block of samples, asks to sleep in the call that
// completes the block and gets no further call, and installs no other
// process function meanwhile.
void ExpectRunsOutOneBlockThenSleeps(const Rig& rig, int32_t pin, uint32_t clock,
                                     int32_t block_size) {
    const std::vector<TranscriptEntry> entries = Entries(rig);
    size_t i = entries.size();
    for (size_t k = 0; k < entries.size(); ++k) {
        const TranscriptEntry& e = entries[k];
        if (e.kind == EntryKind::Event && e.event.type == ET_PIN_UPDATE && e.event.ptr == pin &&
            e.clock == clock)
            i = k;
    }
    ASSERT_LT(i, entries.size()) << "no status event of pin " << pin << " at " << clock;
    while (i < entries.size() && entries[i].kind != EntryKind::Process) ++i;
    ASSERT_LT(i, entries.size()) << "no process call after the event";
    EXPECT_EQ(entries[i].clock, clock) << "first call after the event";

    int64_t covered = 0;       // samples processed since the event
    int64_t before_last = 0;   // the same, before the latest call
    int32_t sleeps = 0;
    for (; i < entries.size(); ++i) {
        const TranscriptEntry& e = entries[i];
        if (e.kind == EntryKind::Event) break;  // a later event starts afresh
        if (e.kind == EntryKind::Process) {
            EXPECT_EQ(sleeps, 0) << "called after asking to sleep, at " << e.clock;
            before_last = covered;
            covered += e.frames;
            continue;
        }
        EXPECT_NE(e.opcode, HM_PROCESS_CHANGED) << "installed another function at " << e.clock;
        if (e.opcode == HM_SLEEP) {
            ++sleeps;
            EXPECT_GE(covered, block_size) << "asked to sleep before one block";
            EXPECT_LT(before_last, block_size) << "ran on past one block";
        }
    }
    EXPECT_EQ(sleeps, 1);
}

TEST(StateVariableFilter, OutputsReportTheStatusOfSignalAtTheEventsClock) {
    // Start sends one status event per input and setting (six); "Pitch"
    // streaming does not count, only "Signal" does.
    struct Change {
        uint32_t clock;
        int32_t status;
    };
    const struct {
        const char* name;
        bool signal_fed;
        std::vector<Change> expected;
    } cases[] = {
        {"signal static, pitch streaming, then a new signal value", false,
         {{0, ST_STATIC}, {0, ST_STATIC}, {0, ST_STATIC}, {0, ST_STATIC}, {0, ST_STATIC},
          {0, ST_STATIC}, {128, ST_CHANGED}}},
        {"signal streaming for 100 samples", true,
         {{0, ST_STREAMING}, {0, ST_STREAMING}, {0, ST_STREAMING}, {0, ST_STREAMING},
          {0, ST_STREAMING}, {0, ST_STREAMING}, {100, ST_STATIC}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(64);
        rig.Feed("Pitch", std::vector<float>(1000, 0.5f));
        if (c.signal_fed) rig.Feed("Signal", std::vector<float>(100, 0.5f));
        rig.host.Run(128);
        if (!c.signal_fed) rig.Set("Signal", 2.0);
        rig.host.Run(128);

        const auto statuses = rig.Requests(HM_PIN_STATUS);
        ASSERT_EQ(statuses.size(), 4 * c.expected.size());
        for (size_t k = 0; k < statuses.size(); ++k) {
            const Change& want = c.expected[k / 4];
            const TranscriptEntry& e = statuses[k];
            EXPECT_EQ(e.index, LOWPASS + int32_t(k % 4)) << "request " << k;
            EXPECT_EQ(e.value, want.status) << "request " << k;
            EXPECT_EQ(uint32_t(e.ptr), want.clock) << "request " << k;
            EXPECT_EQ(e.clock, want.clock) << "request " << k;
        }
    }
}

TEST(StateVariableFilter, StaticSignalRunsOutOneBlockThenSleepsOnEveryCall) {
    // Each scale has an idle function of its own: both must run out and sleep.
    const struct {
        const char* freq_scale;
        int32_t block_size;
        size_t feed;  // samples of streaming "Signal"; 0: static from the start
        uint32_t static_at;
    } cases[] = {
        {"1 Volt/Octave", 64, 0, 0},      // static from the start
        {"1 Volt/Octave", 64, 128, 128},  // stops at a block boundary
        {"1 Volt/Octave", 64, 150, 150},  // stops inside a block: the run-out spans two calls
        {"1 Volt/Octave", 30, 47, 47},
        {"1 Volt/kHz", 64, 0, 0},
        {"1 Volt/kHz", 64, 150, 150},
        {"1 Volt/kHz", 30, 47, 47},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.freq_scale) + ", block " + std::to_string(c.block_size) +
                     ", feed " + std::to_string(c.feed));
        Rig rig(c.block_size);
        rig.Set("Freq Scale", c.freq_scale);
        rig.Set("Pitch", 0.5);  // 500 Hz on the kHz scale, a low note on the other
        if (c.feed > 0) {
            rig.Feed("Signal", Noise(c.feed));
        } else {
            rig.Set("Signal", 5.0);
        }
        rig.host.Run(int64_t(c.block_size) * 10);
        ExpectRunsOutOneBlockThenSleeps(rig, SIGNAL, c.static_at, c.block_size);
        EXPECT_EQ(rig.Requests(HM_SLEEP).size(), 1u);

        // The run-out still filters: the low-pass output moved.
        EXPECT_NE(rig.Out("Lowpass")[c.static_at + 1], 0.0f);

        // Once asleep, every further call asks again.
        rig.svf.Audio().CallProcess(0, 8);
        rig.svf.Audio().CallProcess(8, 8);
        EXPECT_EQ(rig.Requests(HM_SLEEP).size(), 3u);
    }
}

TEST(StateVariableFilter, PitchEventsWhileIdleRestartTheRunOutButNeverStream) {
    // With "Signal" static the filter is asleep after its first block. Any
    // status event of "Pitch" wakes it for one more block from the event's
    // clock, with the idle function it already has.
    const int32_t block = 64;
    const struct {
        const char* name;
        uint32_t clock;  // where the event falls
        void (*trigger)(Rig&, uint32_t clock);
    } cases[] = {
        {"queued status event inside a block", 200,
         [](Rig& rig, uint32_t clock) {
             VxEvent e{clock, ET_PIN_UPDATE, ST_CHANGED, 0, PITCH, nullptr};
             rig.host.QueueEvent("svf", e);
         }},
        {"new value at the next block", 192,
         [](Rig& rig, uint32_t) { rig.Set("Pitch", 6.0); }},
        {"pitch starts streaming", 192,
         [](Rig& rig, uint32_t) { rig.Feed("Pitch", Triangle(2000, 500)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(block);
        rig.Set("Signal", 5.0);
        rig.host.Run(3 * block);
        ASSERT_EQ(rig.Requests(HM_SLEEP).size(), 1u);
        const size_t notices = rig.Requests(HM_PROCESS_CHANGED).size();

        c.trigger(rig, c.clock);
        rig.host.Run(6 * block);
        ExpectRunsOutOneBlockThenSleeps(rig, PITCH, c.clock, block);
        EXPECT_EQ(rig.Requests(HM_SLEEP).size(), 2u);
        EXPECT_EQ(rig.Requests(HM_PROCESS_CHANGED).size(), notices);
    }
}

// The first sample at which two runs of the filter differ in any output.
size_t FirstDifference(const Rig& a, const Rig& b) {
    size_t first = SIZE_MAX;
    for (const char* out : kOutputs) {
        const auto& x = a.Out(out);
        const auto& y = b.Out(out);
        for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
            if (x[i] != y[i]) {
                first = std::min(first, i);
                break;
            }
    }
    return first;
}

TEST(StateVariableFilter, CoefficientsRefreshEveryResolutionSamplesAcrossStretches) {
    // The coefficients are refreshed at the first sample and every
    // "Resolution" samples after it, counted across blocks and across the
    // stretches that events cut, so a change of "Pitch" at sample s shows at
    // the first multiple of the resolution at or after s. A block size of 27
    // and status events at odd clocks keep stretches out of step with it. The
    // resolution is set through the host before start, and must survive open.
    const int32_t block = 27;
    const uint32_t cuts[] = {7, 45, 61, 99, 101, 130};
    const size_t n = 270;
    for (int32_t resolution : {1, 2, 4, 8}) {
        for (size_t step : {size_t(13), size_t(50), size_t(77), size_t(161)}) {
            SCOPED_TRACE("resolution " + std::to_string(resolution) + ", step at " +
                         std::to_string(step));
            Rig plain(block), stepped(block);
            for (Rig* rig : {&plain, &stepped}) {
                rig->Set("Resolution", double(resolution));
                rig->Feed("Signal", Noise(n));
                std::vector<float> pitch(n, 0.5f);
                if (rig == &stepped)
                    for (size_t i = step; i < n; ++i) pitch[i] = 0.6f;
                rig->Feed("Pitch", pitch);
                rig->host.Start();
                for (uint32_t clock : cuts) {
                    VxEvent e{clock, ET_PIN_UPDATE, ST_STATIC, 0, RESONANCE, nullptr};
                    rig->host.QueueEvent("svf", e);
                }
                rig->host.Run(int64_t(n));
            }
            const size_t r = size_t(resolution);
            EXPECT_EQ(FirstDifference(plain, stepped), (step + r - 1) / r * r);
        }
    }
}

TEST(StateVariableFilter, AScaleChangeTakesEffectAtTheNextRefresh) {
    // A new "Freq Scale" or "Reso is" arrives with a status event at the next
    // block start (sample 81 here); the coefficients follow at the next
    // refresh, even though "Pitch" and "Resonance" did not change.
    const struct {
        const char* pin;
        const char* item;
    } changes[] = {
        {"Freq Scale", "1 Volt/kHz"},  // 440 Hz becomes 50 kHz, held at the limit
        {"Reso is", "Q"},              // 0 V: 1/Q of 10^0.15 becomes 999.99994
    };
    const int32_t block = 27;
    const size_t n = 270;
    for (const auto& change : changes) {
        for (int32_t resolution : {1, 2, 4, 8}) {
            SCOPED_TRACE(std::string(change.pin) + ", resolution " + std::to_string(resolution));
            Rig plain(block), switched(block);
            for (Rig* rig : {&plain, &switched}) {
                rig->Set("Resolution", double(resolution));
                rig->Set("Pitch", 5.0);
                rig->Feed("Signal", Noise(n));
                rig->host.Run(3 * block);
                if (rig == &switched) rig->Set(change.pin, change.item);
                rig->host.Run(int64_t(n) - 3 * block);
            }
            const size_t r = size_t(resolution);
            EXPECT_EQ(FirstDifference(plain, switched), (81 + r - 1) / r * r);
        }
    }
}

TEST(StateVariableFilter, OpenedAgainItFiltersFromRestAsAfterTheFirstOpen) {
    // A host that restarts its processing opens an instance again. A
    // resonant filter still ringing from a triangle is opened again and fed
    // the same triangle from its start: every output repeats the first run
    // bit for bit, as from rest with its coefficients computed anew.
    const int64_t n = 1000;
    for (const char* freq_scale : {"1 Volt/Octave", "1 Volt/kHz"}) {
        SCOPED_TRACE(freq_scale);
        Rig rig;
        Apply(rig, {freq_scale, "Q", 2.0, 30.0});
        std::vector<float> signal = Triangle(size_t(n), 125);
        signal.insert(signal.end(), signal.begin(), signal.end());
        rig.Feed("Signal", signal);
        rig.host.Run(n);
        rig.host.Reopen("svf");
        rig.host.Run(n);
        for (const char* out : kOutputs) {
            const std::vector<float>& y = rig.Out(out);
            ASSERT_EQ(y.size(), size_t(2 * n));
            EXPECT_NE(y[n - 1], 0.0f) << out << ": still ringing at the second open";
            EXPECT_TRUE(std::equal(y.begin(), y.begin() + n, y.begin() + n)) << out;
        }
    }
}

}  // namespace
