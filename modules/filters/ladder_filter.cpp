// ladder_filter: a four-stage nonlinear ladder low-pass with feedback
// resonance, solved without a unit delay in the loop, from whose stage
// outputs and states ten mode outputs are mixed. Mono runs "in l" into both
// outputs; stereo runs two chains that share the coefficients. "f" (one volt
// per octave, 13.75 Hz at 0 volts) and "q" become coefficients every
// "update" samples, and only when they changed. The filter never sleeps and
// reports both outputs as streaming for its whole life.
//
// A sample's cost is its chain of dependent steps (stage gains, feedback
// solve, stages, states): stereo runs its two chains side by side in packed
// doubles (ladder_pair.h), so it costs about what mono does. Mono steps its
// one chain in scalar doubles; pairing its independent stage gains in packed
// doubles measured no faster, the extra moves between halves lying on the
// chain.

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "ladder_math.h"
#include "ladder_pair.h"
#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/pin_table.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { IN_L, IN_R, F, Q, MODE, STEREO, UPDATE, OUT_L, OUT_R, PIN_COUNT };

// Where the host writes each pin's buffer address or choice value.
struct Variables {
    float* in_l = nullptr;
    float* in_r = nullptr;
    float* f = nullptr;
    float* q = nullptr;
    int16_t mode = ladder::BYPASS;
    int16_t stereo = 0;
    int16_t update = 1;
    float* out_l = nullptr;
    float* out_r = nullptr;
};

// The pins in the order the host sees them; no pin sets a flag.
const vx::PinRow<Variables> kPins[PIN_COUNT] = {
    {{"in l", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::in_l},
    {{"in r", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::in_r},
    {{"f", DR_IN, DT_FSAMPLE, "5", nullptr}, &Variables::f},
    {{"q", DR_IN, DT_FSAMPLE, "5", nullptr}, &Variables::q},
    {{"mode", DR_IN, DT_CHOICE, nullptr,
      "bypass, 6dB lp, 12dB lp, 18dB lp, 24dB lp,12dB bp, 6dB hp, hp, br, peak"},
     &Variables::mode},
    {{"stereo", DR_IN, DT_CHOICE, nullptr, "mono, stereo"}, &Variables::stereo},
    {{"update", DR_IN, DT_CHOICE, nullptr, "sample=1,2=2,3=3,4=4,6=6,8=8,12=12,16=16"},
     &Variables::update},
    {{"out l", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::out_l},
    {{"out r", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::out_r},
};

// Added to two states of every running chain after each call, its sign
// flipped each time: keeps states that decay in silence out of the denormal
// range, where float arithmetic is slow. One value for the whole library,
// shared by every instance; only its alternating sign matters, so relaxed
// loads and stores (no data race if the host runs instances in parallel)
// are enough.
std::atomic<float> g_denormal_offset{1e-18f};

class Module : public VXModule_base {
public:
    Module(VXHostCallback host, int32_t host_data) : VXModule_base(host, host_data) {}
    ~Module() override {}

    void OnPinStatusChange(VXPin* pin) override {
        switch (pin->GetIndex()) {
        case MODE:
            // The states carry on.
            m_coefficients.ModeChanged();
            break;
        case STEREO:
            if (m_pins.stereo != 0) {
                // The right chain starts from rest at every switch to stereo.
                m_chain[1].Clear();
                SetProcessFunction(&Module::process_stereo);
            } else {
                SetProcessFunction(&Module::process_mono);
            }
            break;
        default:
            // Input statuses change nothing: the outputs stream regardless.
            break;
        }
    }

    void Open() override {
        VXModule_base::Open();
        // The status event of "stereo", which follows open, picks stereo.
        SetProcessFunction(&Module::process_mono);
        m_coefficients.Reset(SampleRate());  // the first sample refreshes
        m_chain[0].Clear();
        m_chain[1].Clear();
        for (int32_t out : {OUT_L, OUT_R}) {
            if (VXPin* pin = GetPin(out)) pin->TransmitStatus(SampleClock(), ST_STREAMING);
        }
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        return vx::DeclarePinRow(kPins, index, m_pins, p);
    }

    void process_mono(int32_t buffer_offset, int32_t sampleFrames) {
        Run<false>(buffer_offset, sampleFrames);
    }
    void process_stereo(int32_t buffer_offset, int32_t sampleFrames) {
        Run<true>(buffer_offset, sampleFrames);
    }

private:
    // One stretch: the samples of the mode's loop, then the block tail, also
    // after a call of no samples.
    template <bool kStereo>
    void Run(int32_t buffer_offset, int32_t sampleFrames) {
        // "mode" changes only with a status event, between calls.
        const int16_t mode = m_pins.mode;
        if (mode < ladder::LP6 || mode > ladder::PEAK) {
            Bypass<kStereo>(buffer_offset, sampleFrames);
        } else if (kStereo) {
            FilterStereo(buffer_offset, sampleFrames, mode);
        } else {
            FilterMono(buffer_offset, sampleFrames, mode);
        }

        const float offset = g_denormal_offset.load(std::memory_order_relaxed);
        for (int chain = 0; chain < (kStereo ? 2 : 1); ++chain) {
            m_chain[chain].s[1] += offset;
            m_chain[chain].s[3] += offset;
        }
        g_denormal_offset.store(-offset, std::memory_order_relaxed);
    }

    // The input bit for bit; states and previous inputs rest, the
    // coefficients keep their schedule.
    template <bool kStereo>
    void Bypass(int32_t buffer_offset, int32_t sampleFrames) {
        const float* const in_l = m_pins.in_l + buffer_offset;
        const float* const in_r = m_pins.in_r + buffer_offset;
        const float* const f = m_pins.f + buffer_offset;
        const float* const q = m_pins.q + buffer_offset;
        float* const out_l = m_pins.out_l + buffer_offset;
        float* const out_r = m_pins.out_r + buffer_offset;
        const int16_t mode = m_pins.mode;
        const uint16_t update = static_cast<uint16_t>(m_pins.update);
        for (int32_t i = 0; i < sampleFrames; ++i) {
            m_coefficients.Count(f[i], q[i], mode, update);
            out_l[i] = in_l[i];
            out_r[i] = kStereo ? in_r[i] : in_l[i];
        }
    }

    // The left chain, its output on both outputs.
    void FilterMono(int32_t buffer_offset, int32_t sampleFrames, int16_t mode) {
        const float* const in_l = m_pins.in_l + buffer_offset;
        const float* const f = m_pins.f + buffer_offset;
        const float* const q = m_pins.q + buffer_offset;
        float* const out_l = m_pins.out_l + buffer_offset;
        float* const out_r = m_pins.out_r + buffer_offset;
        const uint16_t update = static_cast<uint16_t>(m_pins.update);
        ladder::Chain chain = m_chain[0];
        for (int32_t i = 0; i < sampleFrames; ++i) {
            m_coefficients.Count(f[i], q[i], mode, update);
            const float g = m_coefficients.g;
            const float r = m_coefficients.r;
            const float x = in_l[i];
            const ladder::Stages o = chain.Step(x, g, r);
            const float y = ladder::MonoOutput(mode, x, r, o, chain);
            out_l[i] = y;
            out_r[i] = y;
        }
        m_chain[0] = chain;
    }

    // Both chains side by side, left in the low half of every packed value.
    void FilterStereo(int32_t buffer_offset, int32_t sampleFrames, int16_t mode) {
        const float* const in_l = m_pins.in_l + buffer_offset;
        const float* const in_r = m_pins.in_r + buffer_offset;
        const float* const f = m_pins.f + buffer_offset;
        const float* const q = m_pins.q + buffer_offset;
        float* const out_l = m_pins.out_l + buffer_offset;
        float* const out_r = m_pins.out_r + buffer_offset;
        const uint16_t update = static_cast<uint16_t>(m_pins.update);
        ladder::ChainPair chains;
        chains.Load(m_chain[0], m_chain[1]);
        for (int32_t i = 0; i < sampleFrames; ++i) {
            m_coefficients.Count(f[i], q[i], mode, update);
            const float g = m_coefficients.g;
            const float r = m_coefficients.r;
            const __m128d x = _mm_set_pd(double(in_r[i]), double(in_l[i]));
            const ladder::StagesPair o = chains.Step(x, g, r);
            const __m128 y = ladder::StereoOutputPair(mode, x, r, o, chains);
            _mm_store_ss(out_l + i, y);
            _mm_store_ss(out_r + i, _mm_shuffle_ps(y, y, 1));
        }
        chains.Store(m_chain[0], m_chain[1]);
    }

    Variables m_pins;
    ladder::Coefficients m_coefficients;  // shared by both chains
    ladder::Chain m_chain[2];              // left, right
};

const vx::Identity kIdentity = {"ZULfilter", "ZULfilter", " ", 2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
