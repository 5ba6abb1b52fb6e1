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
    // honour_sleep off: the host keeps calling a filter that asked to sleep.
    explicit Rig(int32_t block_size = 64, bool transcript = true, bool honour_sleep = true)
        : host(Config(block_size, transcript, honour_sleep)),
          svf(host.AddInstance(ModulePath(), "svf")) {
        for (const char* out : kOutputs) host.RecordOutput("svf", out);
    }

    static vxhost::HostConfig Config(int32_t block_size, bool transcript, bool honour_sleep) {
        vxhost::HostConfig c;
        c.sample_rate = kRate;
        c.block_size = block_size;
        c.record_transcript = transcript;
        c.honour_sleep = honour_sleep;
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

// The clock right after the first process call from clock `from` on that
// asked to sleep: from there on the host holds the outputs. 0 when none
// asked.
uint32_t SleepClock(const Rig& rig, uint32_t from) {
    const TranscriptEntry* call = nullptr;
    for (const TranscriptEntry& e : Entries(rig)) {
        if (e.kind == EntryKind::Process) call = &e;
        if (e.kind == EntryKind::Request && e.opcode == HM_SLEEP && call != nullptr &&
            call->clock >= from)
            return call->clock + uint32_t(call->frames);
    }
    return 0;
}

// The outputs' status reports, one per clock at which all four reported the
// same status; a report of one output alone fails the test.
struct Report {
    uint32_t clock;
    int32_t status;
    bool operator==(const Report& o) const { return clock == o.clock && status == o.status; }
};
std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << "{" << r.clock << ", " << r.status << "}";
}
std::vector<Report> OutputReports(const Rig& rig) {
    const auto statuses = rig.Requests(HM_PIN_STATUS);
    std::vector<Report> reports;
    EXPECT_EQ(statuses.size() % 4, 0u);
    for (size_t k = 0; k + 3 < statuses.size(); k += 4) {
        for (size_t j = 0; j < 4; ++j) {
            EXPECT_EQ(statuses[k + j].index, LOWPASS + int32_t(j)) << "request " << k + j;
            EXPECT_EQ(statuses[k + j].value, statuses[k].value) << "request " << k + j;
            EXPECT_EQ(statuses[k + j].ptr, statuses[k].ptr) << "request " << k + j;
        }
        reports.push_back({uint32_t(statuses[k].ptr), statuses[k].value});
    }
    return reports;
}

// Where a static input x leaves each output: low-pass and band-reject at x,
// band-pass and high-pass at 0 (the recursion's fixed point).
float SteadyState(const char* output, float x) {
    const std::string name = output;
    return name == "Lowpass" || name == "Bandreject" ? x : 0.0f;
}

// Samples [from, to) of every output lie within tolerance of their steady
// state for the static input x; the first that does not, or -1.
int64_t FirstUnsettled(const Rig& rig, float x, size_t from, size_t to, double tolerance) {
    for (size_t i = from; i < to; ++i)
        for (const char* out : kOutputs)
            if (!(std::fabs(double(rig.Out(out)[i]) - SteadyState(out, x)) <= tolerance))
                return int64_t(i);
    return -1;
}

// One ring-out case: the filter's setting and block size, and how "Signal"
// turns static at clock `stop`: after streaming noise (to 0 V), or as a step
// from 0 V to `level` volts.
struct RingOut {
    const char* why;
    Setting setting;
    int32_t block;
    size_t stop;
    double level;  // 0: noise until stop
};

const RingOut kRingOuts[] = {
    {"500 Hz, Q 1.5, blocks of 64", {"1 Volt/kHz", "Q", 0.5, 1.5}, 64, 1000, 0.0},
    {"the same, stops inside a block", {"1 Volt/kHz", "Q", 0.5, 1.5}, 64, 1013, 0.0},
    {"blocks of 16", {"1 Volt/kHz", "Q", 0.5, 1.5}, 16, 1000, 0.0},
    {"blocks of one sample", {"1 Volt/kHz", "Q", 0.5, 1.5}, 1, 1000, 0.0},
    {"blocks of two samples", {"1 Volt/kHz", "Q", 0.5, 1.5}, 2, 1001, 0.0},
    {"blocks of 256", {"1 Volt/kHz", "Q", 0.5, 1.5}, 256, 1000, 0.0},
    {"a step to 3 V", {"1 Volt/kHz", "Q", 0.5, 1.5}, 64, 1000, 3.0},
    {"110 Hz, Q 30: a ring of seconds", {"1 Volt/Octave", "Q", 3.0, 30.0}, 64, 1000, 0.0},
    {"a step to -2 V at 110 Hz, Q 30", {"1 Volt/Octave", "Q", 3.0, 30.0}, 64, 1000, -2.0},
    {"octave scale, 4 dB per volt", {"1 Volt/Octave", "1 Volt/4 dB", 6.0, 2.0}, 37, 500, 0.0},
    {"at rest: nothing rings", {"1 Volt/kHz", "Q", 0.5, 1.5}, 64, 0, 0.0},
};

// What "Signal" carries in one case, sample by sample: noise until stop
// (or 0 V before a step), then the static level, and from wake on noise
// again.
std::vector<float> SignalOf(const RingOut& c, size_t wake, size_t length) {
    std::vector<float> x(length, float(c.level / 10.0));
    const std::vector<float> noise = Noise(length);
    for (size_t i = 0; i < c.stop; ++i) x[i] = c.level == 0.0 ? noise[i] : 0.0f;
    for (size_t i = wake; i < length; ++i) x[i] = noise[i];
    return x;
}

// The filter's run for one case, length samples: "Signal" turns static at
// c.stop and streams noise again from wake. With `streaming`, the same
// samples stream all the way: the filter never stops.
void RunRingOut(Rig& rig, const RingOut& c, size_t wake, size_t length, bool streaming = false) {
    Apply(rig, c.setting);
    const std::vector<float> x = SignalOf(c, wake, length);
    if (streaming) {
        rig.Feed("Signal", x);
        rig.host.Run(int64_t(length));
        return;
    }
    if (c.level == 0.0 && c.stop > 0) rig.Feed("Signal", {x.begin(), x.begin() + c.stop});
    rig.host.Run(int64_t(c.stop));
    if (c.level != 0.0) rig.Set("Signal", c.level);
    rig.host.Run(int64_t(wake - c.stop));
    rig.Feed("Signal", {x.begin() + wake, x.end()});
    rig.host.Run(int64_t(length - wake));
}

TEST(StateVariableFilter, AStaticSignalRingsOutThenSleepsWithinAMillionthOfTheRing) {
    // Once "Signal" turns static the outputs stream on (status and samples)
    // until every one of them has lain within 1e-6 of its steady state for
    // a whole block; then they report static and the filter asks to sleep.
    // What the host holds then lies within 1e-6 of what the same filter
    // gives when the same samples keep streaming. A host that calls on after
    // the request gets the same held samples, and both go on alike when
    // "Signal" streams again.
    const size_t wake = 6 * 44100, length = wake + 4000;
    for (const RingOut& c : kRingOuts) {
        SCOPED_TRACE(c.why);
        Rig asleep(c.block), called(c.block, true, false), streaming(c.block, false);
        RunRingOut(asleep, c, wake, length);
        RunRingOut(called, c, wake, length);
        RunRingOut(streaming, c, wake, length, true);

        const float x = float(c.level / 10.0);
        const uint32_t sleep = SleepClock(asleep, uint32_t(c.stop));
        ASSERT_GT(sleep, 0u) << "never slept";
        ASSERT_LT(sleep, wake);
        // At least one block after "Signal" turned static, and as long as
        // the ring needs: the whole block before the sleep settled, the
        // held sample within 1e-6 of the steady state.
        EXPECT_GE(sleep, c.stop + size_t(c.block));
        EXPECT_EQ(FirstUnsettled(asleep, x, sleep - size_t(c.block), sleep, 1e-6), -1);
        // The outputs stream from "Signal"'s last event until then, and
        // report static from there.
        std::vector<Report> reports;
        for (const Report& r : OutputReports(asleep))
            if (r.clock >= c.stop && r.clock < wake) reports.push_back(r);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.front(), (Report{uint32_t(c.stop), ST_STREAMING}));
        EXPECT_EQ(reports.back(), (Report{sleep, ST_STATIC}));
        for (size_t k = 0; k + 1 < reports.size(); ++k)
            EXPECT_EQ(reports[k].status, ST_STREAMING) << "report " << k;
        for (const char* out : kOutputs) {
            SCOPED_TRACE(out);
            const auto& held = asleep.Out(out);
            const auto& ring = streaming.Out(out);
            const auto& ignored = called.Out(out);
            ASSERT_EQ(held.size(), length);
            size_t far = 0, differs = 0;
            for (size_t i = 0; i < wake; ++i) far += std::fabs(held[i] - ring[i]) <= 1e-6 ? 0 : 1;
            for (size_t i = 0; i < length; ++i) differs += held[i] == ignored[i] ? 0 : 1;
            EXPECT_EQ(far, 0u) << "samples further than 1e-6 from the ring";
            EXPECT_EQ(differs, 0u) << "samples where sleep ignored differs";
        }
        EXPECT_GT(called.Requests(HM_SLEEP).size(), asleep.Requests(HM_SLEEP).size())
            << "the host that calls on is asked again";
        for (const Rig* rig : {&asleep, &called})
            for (const vxhost::HostPin& pin : rig->svf.Pins())
                EXPECT_TRUE(vxhost::GuardsIntact(pin.own_buffer)) << pin.info.name;
    }
}

// Checks that from the status event of `pin` delivered at `clock` on (and
// any others delivered with it), the module keeps processing until it has
// covered at least one block of samples, asks to sleep in the call that
// completes the block and gets no further call, and installs no other
// process function meanwhile: what a filter at rest does.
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

TEST(StateVariableFilter, AtRestTheIdleVariantSleepsAfterOneBlockAndOnEveryCall) {
    // "Signal" static at 0 V from the start: nothing rings, so the filter
    // runs the one block every static signal gets and sleeps. Each scale has
    // an idle function of its own.
    const struct {
        const char* freq_scale;
        int32_t block_size;
    } cases[] = {{"1 Volt/Octave", 64}, {"1 Volt/Octave", 30}, {"1 Volt/kHz", 64},
                 {"1 Volt/kHz", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.freq_scale) + ", block " + std::to_string(c.block_size));
        Rig rig(c.block_size);
        rig.Set("Freq Scale", c.freq_scale);
        rig.Set("Pitch", 0.5);
        rig.host.Run(int64_t(c.block_size) * 10);
        ExpectRunsOutOneBlockThenSleeps(rig, SIGNAL, 0, c.block_size);
        EXPECT_EQ(rig.Requests(HM_SLEEP).size(), 1u);

        // Once asleep, every further call asks again.
        rig.svf.Audio().CallProcess(0, 8);
        rig.svf.Audio().CallProcess(8, 8);
        EXPECT_EQ(rig.Requests(HM_SLEEP).size(), 3u);
    }
}

TEST(StateVariableFilter, CallsWithoutSamplesCountNothingTowardTheRingOut) {
    // At rest after start, the idle function must cover a whole block of
    // samples before it asks to sleep: calls of no sample (or, from a host
    // that sends nonsense, of fewer) take nothing off the count.
    Rig rig(64);
    rig.host.RunBlock(1);  // the start's status events, then one sample
    for (int32_t k = 0; k < 200; ++k) rig.svf.Audio().CallProcess(1, k % 2 == 0 ? 0 : -3);
    EXPECT_TRUE(rig.Requests(HM_SLEEP).empty());
    rig.svf.Audio().CallProcess(1, 62);
    EXPECT_TRUE(rig.Requests(HM_SLEEP).empty());
    rig.svf.Audio().CallProcess(63, 1);
    EXPECT_EQ(rig.Requests(HM_SLEEP).size(), 1u);
}

TEST(StateVariableFilter, OutputsStreamFromEveryEventUntilTheyHaveSettled) {
    // Start sends one status event per input and setting (six): the outputs
    // stream from each event, whatever "Signal" does, and report static once
    // the filter has settled, where it asks to sleep. "Pitch" streaming does
    // not keep the filter awake; only the ring does.
    const struct {
        const char* name;
        bool signal_fed;
        uint32_t rest;    // where the filter comes to rest the first time
        uint32_t change;  // where "Signal" changes next
    } cases[] = {
        {"signal static, pitch streaming, then a new signal value", false, 64, 128},
        {"signal streaming for 100 samples", true, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(64);
        rig.Feed("Pitch", std::vector<float>(4000, 0.5f));
        if (c.signal_fed) rig.Feed("Signal", std::vector<float>(100, 0.5f));
        rig.host.Run(128);
        if (!c.signal_fed) rig.Set("Signal", 2.0);
        rig.host.Run(2000);

        const uint32_t sleep = SleepClock(rig, c.change);
        EXPECT_GT(sleep, c.change + 64) << "a step rings for more than a block";
        std::vector<Report> expected(6, Report{0, ST_STREAMING});
        if (c.rest > 0) expected.push_back({c.rest, ST_STATIC});
        expected.push_back({c.change, ST_STREAMING});
        expected.push_back({sleep, ST_STATIC});
        EXPECT_EQ(OutputReports(rig), expected);
        for (const TranscriptEntry& e : rig.Requests(HM_PIN_STATUS))
            EXPECT_LE(e.clock, uint32_t(e.ptr)) << "a report for a clock gone by";
    }
}

TEST(StateVariableFilter, PitchAndResonanceEventsKeepTheRingOutGoing) {
    // A status event of "Pitch" or "Resonance" while "Signal" is static
    // restarts the countdown: the filter runs at least one more block from
    // the event's clock, with the idle function it already has, and sleeps
    // when it has settled. Asleep at rest, the event wakes it for exactly
    // one block.
    const int32_t block = 64;
    const struct {
        const char* name;
        int32_t pin;
        uint32_t clock;  // where the event falls
        void (*trigger)(Rig&, uint32_t clock);
    } at_rest[] = {
        {"queued status event inside a block", PITCH, 8008,
         [](Rig& rig, uint32_t clock) {
             VxEvent e{clock, ET_PIN_UPDATE, ST_CHANGED, 0, PITCH, nullptr};
             rig.host.QueueEvent("svf", e);
         }},
        {"new value at the next block", PITCH, 8000,
         [](Rig& rig, uint32_t) { rig.Set("Pitch", 6.0); }},
        {"pitch starts streaming", PITCH, 8000,
         [](Rig& rig, uint32_t) { rig.Feed("Pitch", Triangle(2000, 500)); }},
        {"resonance event", RESONANCE, 8040,
         [](Rig& rig, uint32_t clock) {
             VxEvent e{clock, ET_PIN_UPDATE, ST_STATIC, 0, RESONANCE, nullptr};
             rig.host.QueueEvent("svf", e);
         }},
    };
    for (const auto& c : at_rest) {
        SCOPED_TRACE(c.name);
        Rig rig(block);
        rig.Set("Signal", 5.0);  // a step at the start: rings, then rests
        rig.host.Run(8000);
        ASSERT_EQ(rig.Requests(HM_SLEEP).size(), 1u);
        const size_t notices = rig.Requests(HM_PROCESS_CHANGED).size();

        c.trigger(rig, c.clock);
        rig.host.Run(6 * block);
        ExpectRunsOutOneBlockThenSleeps(rig, c.pin, c.clock, block);
        EXPECT_EQ(rig.Requests(HM_SLEEP).size(), 2u);
        EXPECT_EQ(rig.Requests(HM_PROCESS_CHANGED).size(), notices);
    }

    // Near the end of a ring-out (500 Hz, Q 1.5, noise until 1000), an
    // event restarts the countdown: the sleep comes a whole block after it,
    // not where it would have come.
    const RingOut& ring = kRingOuts[0];
    auto run = [&](Rig& rig, const VxEvent* event) {
        Apply(rig, ring.setting);
        rig.Feed("Signal", Noise(ring.stop));
        if (event != nullptr) rig.host.QueueEvent("svf", *event);
        rig.host.Run(4000);
    };
    Rig plain(block);
    run(plain, nullptr);
    const uint32_t settled = SleepClock(plain, uint32_t(ring.stop));
    for (uint32_t before : {1u, 16u, 63u}) {
        SCOPED_TRACE(std::to_string(before) + " samples before the sleep");
        const uint32_t clock = settled - before;
        Rig rig(block);
        const VxEvent e{clock, ET_PIN_UPDATE, ST_STATIC, 0, RESONANCE, nullptr};
        run(rig, &e);
        ExpectRunsOutOneBlockThenSleeps(rig, RESONANCE, clock, block);
        const uint32_t sleep = SleepClock(rig, clock);
        EXPECT_GE(sleep, clock + uint32_t(block));
        EXPECT_EQ(OutputReports(rig).back(), (Report{sleep, ST_STATIC}));
    }
}

TEST(StateVariableFilter, AFilterThatNeverSettlesStreamsOnAndNeverSleeps) {
    // A NaN or an infinity in the recursion stays there: the outputs never
    // settle, so they stream on (NaN, as the running filter gives them) and
    // the filter never asks to sleep; nothing is held at a made-up value.
    const size_t n = 500;
    const std::vector<float> noise = Noise(n);
    std::vector<float> nan_signal = noise, inf_signal = noise;
    nan_signal[100] = std::nanf("");
    inf_signal[100] = INFINITY;
    std::vector<float> nan_pitch(n, 0.5f);
    nan_pitch[200] = std::nanf("");
    const struct {
        const char* name;
        const std::vector<float>* signal;
        const std::vector<float>* pitch;
    } cases[] = {
        {"a NaN in Signal", &nan_signal, nullptr},
        {"an infinity in Signal", &inf_signal, nullptr},
        {"a NaN on Pitch", &noise, &nan_pitch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(64);
        rig.Feed("Signal", *c.signal);
        if (c.pitch != nullptr) rig.Feed("Pitch", *c.pitch);
        rig.host.Run(44100);
        EXPECT_TRUE(rig.Requests(HM_SLEEP).empty());
        EXPECT_EQ(OutputReports(rig).back(), (Report{uint32_t(n), ST_STREAMING}));
        for (const char* out : kOutputs) EXPECT_TRUE(std::isnan(rig.Out(out).back())) << out;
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
