// ladder_filter: a four-stage nonlinear ladder low-pass with feedback
// resonance, solved without a unit delay in the loop, from whose stage
// outputs and states ten mode outputs are mixed. Mono runs "in l" into both
// outputs; stereo runs two chains that share the coefficients. "f" (one volt
// per octave, 13.75 Hz at 0 volts) and "q" become coefficients every
// "update" samples, and only when they changed. The filter never sleeps and
// reports both outputs as streaming for its whole life.

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "ladder_math.h"
#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/pin_declaration.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { IN_L, IN_R, F, Q, MODE, STEREO, UPDATE, OUT_L, OUT_R, PIN_COUNT };

// The pins in the order the host sees them; no pin sets a flag.
const vx::PinDeclaration kPins[PIN_COUNT] = {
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
};

// Marks "f" and "q" as never seen, so the next refresh recomputes.
constexpr float kRecompute = -97.0f;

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
            // The band-reject mode scales "q" differently: recompute r at
            // the next refresh. The states carry on.
            m_last_q = kRecompute;
            break;
        case STEREO:
            if (m_stereo != 0) {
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
        m_k = ladder::ZeroVoltArgument(SampleRate());
        m_g = 0.0f;
        m_r = 0.0f;
        m_chain[0].Clear();
        m_chain[1].Clear();
        m_refresh_count = 0;  // the first sample refreshes
        m_last_f = kRecompute;
        m_last_q = kRecompute;
        for (int32_t out : {OUT_L, OUT_R}) {
            if (VXPin* pin = GetPin(out)) pin->TransmitStatus(SampleClock(), ST_STREAMING);
        }
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        if (index < 0 || index >= PIN_COUNT) return false;
        void* const variables[PIN_COUNT] = {&m_in_l, &m_in_r,   &m_f,     &m_q,    &m_mode,
                                            &m_stereo, &m_update, &m_out_l, &m_out_r};
        vx::DeclarePin(kPins[index], variables[index], p);
        return true;
    }

    void process_mono(int32_t buffer_offset, int32_t sampleFrames) {
        Run<false>(buffer_offset, sampleFrames);
    }
    void process_stereo(int32_t buffer_offset, int32_t sampleFrames) {
        Run<true>(buffer_offset, sampleFrames);
    }

private:
    template <bool kStereo>
    void Run(int32_t buffer_offset, int32_t sampleFrames) {
        const float* const in_l = m_in_l + buffer_offset;
        const float* const in_r = m_in_r + buffer_offset;
        const float* const f = m_f + buffer_offset;
        const float* const q = m_q + buffer_offset;
        float* const out_l = m_out_l + buffer_offset;
        float* const out_r = m_out_r + buffer_offset;
        // "mode" and "update" change only with a status event, between calls.
        const int16_t mode = m_mode;
        const bool bypass = mode < ladder::LP6 || mode > ladder::PEAK;
        // An "update" of 0 (not in the list) wraps the 16-bit countdown: the
        // next refresh then comes 65536 samples later.
        const uint16_t update = static_cast<uint16_t>(m_update);
        ladder::Chain left = m_chain[0];
        ladder::Chain right = m_chain[1];

        for (int32_t i = 0; i < sampleFrames; ++i) {
            if (m_refresh_count == 0) {
                Refresh(f[i], q[i], mode);
                m_refresh_count = update;
            }
            --m_refresh_count;

            const float xl = in_l[i];
            if (bypass) {
                // The input bit for bit; states and previous input rest.
                out_l[i] = xl;
                out_r[i] = kStereo ? in_r[i] : xl;
                continue;
            }
            const ladder::Stages l = left.Step(xl, m_g, m_r);
            if (kStereo) {
                const float xr = in_r[i];
                const ladder::Stages r = right.Step(xr, m_g, m_r);
                out_l[i] = ladder::StereoOutput(mode, xl, m_r, l, left);
                out_r[i] = ladder::StereoOutput(mode, xr, m_r, r, right);
            } else {
                const float y = ladder::MonoOutput(mode, xl, m_r, l, left);
                out_l[i] = y;
                out_r[i] = y;
            }
        }

        // Block tail, also after a call of no samples.
        const float offset = g_denormal_offset.load(std::memory_order_relaxed);
        left.s[1] += offset;
        left.s[3] += offset;
        if (kStereo) {
            right.s[1] += offset;
            right.s[3] += offset;
        }
        g_denormal_offset.store(-offset, std::memory_order_relaxed);

        m_chain[0] = left;
        if (kStereo) m_chain[1] = right;
    }

    // Turns changed "q" and "f" samples into r and g ("q" first).
    void Refresh(float f, float q, int16_t mode) {
        if (q != m_last_q) {
            m_r = ladder::ResonanceFactor(q, mode);
            m_last_q = q;
        }
        if (f != m_last_f) {
            m_g = ladder::CutoffGain(f, m_k);
            m_last_f = f;
        }
    }

    float* m_in_l = nullptr;
    float* m_in_r = nullptr;
    float* m_f = nullptr;
    float* m_q = nullptr;
    int16_t m_mode = ladder::BYPASS;
    int16_t m_stereo = 0;
    int16_t m_update = 1;
    float* m_out_l = nullptr;
    float* m_out_r = nullptr;
    double m_k = 0.0;  // tangent argument of 0 volts
    float m_g = 0.0f;  // integrator gain
    float m_r = 0.0f;  // feedback factor
    ladder::Chain m_chain[2];  // left, right
    float m_last_f = kRecompute;
    float m_last_q = kRecompute;
    uint16_t m_refresh_count = 0;  // samples left until the next refresh
};

const vx::Identity kIdentity = {"ZULfilter", "ZULfilter", " ", 2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
