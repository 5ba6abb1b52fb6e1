// compare_gate: a comparator. Sample by sample it tests "Input A" against
// "Input B" (equal within "Match Tolerance", greater, or greater or equal)
// and writes a gate of 1.0 (10 volts) while they match, or in trigger mode a
// single 1.0 at the start of each match. Every change of the gate is
// reported as a status change of "Gate" stamped with its own sample. With
// nothing streaming it asks to sleep once the gate has been closed for a
// block's worth of samples.
//
// The audio side shares the MW panel modules' base (its destructor and its
// declarative pin table); its own Open and process functions replace the
// sleeping ones.

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "vx_sdk2/sleeping_module.h"
#include "vx_sdk2/idle_countdown.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { INPUT_A, INPUT_B, TOLERANCE, GATE, GATE_MODE, MATCH_MODE, PIN_COUNT };

struct Variables {
    float* input_a = nullptr;
    float* input_b = nullptr;
    float* tolerance = nullptr;
    float* gate = nullptr;
    int16_t gate_mode = 0;
    int16_t match_mode = 0;
};

// The pins in the order the host sees them; no pin sets a flag.
const vx::PinRow<Variables> kPins[PIN_COUNT] = {
    {{"Input A", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::input_a},
    {{"Input B", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::input_b},
    {{"Match Tolerance", DR_IN, DT_FSAMPLE, "0.00001", nullptr}, &Variables::tolerance},
    {{"Gate", DR_OUT, DT_FSAMPLE, "0", nullptr}, &Variables::gate},
    {{"Gate Mode", DR_SETTING, DT_CHOICE, "0", "On/Off, Trigger"}, &Variables::gate_mode},
    {{"Match Mode", DR_SETTING, DT_CHOICE, "0", "A EQ B,A GT B,A GE B"}, &Variables::match_mode},
};

enum GateMode : int16_t { ON_OFF = 0, TRIGGER = 1 };
enum MatchMode : int16_t { A_EQ_B = 0, A_GT_B = 1, A_GE_B = 2 };

constexpr float kOpen = 1.0f;
constexpr float kClosed = 0.0f;

// A equals B: exactly when the tolerance is 0 (so equal infinities match),
// else within the tolerance. A NaN anywhere, or a negative tolerance, never
// matches. The difference is taken in double, where it is exact.
inline bool Equal(float a, float b, float t) {
    if (t == 0.0f && a == b) return true;
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= static_cast<double>(t);
}

// A greater than B, or greater or equal in "A GE B" (any other value counts
// as "A GT B"). A NaN never matches.
inline bool Greater(float a, float b, int16_t match_mode) {
    if (a < b || std::isnan(a) || std::isnan(b)) return false;
    return match_mode == A_GE_B || a != b;
}

// The comparator's state, as every open starts it (a host that restarts its
// processing opens an instance again: the gate then starts closed, with no
// edge reported yet, as after the first open).
struct GateState {
    float m_last_gate = kClosed;    // the last gate value written
    int32_t m_gate_off_count = 0;   // closed samples since the gate was last open
    bool m_trigger_latch = false;   // a trigger has fired for the current match
    int32_t m_idle_limit = 0;       // closed samples after which the idle function sleeps
};

class Module : public vx::PinsFirstModule<Variables>, private GateState {
public:
    Module(VXHostCallback host, int32_t host_data)
        : vx::PinsFirstModule<Variables>(host, host_data, kPins) {}

    void OnPinStatusChange(VXPin*) override {
        // The highest status among the inputs and settings decides.
        int32_t status = ST_STATIC;
        for (int32_t index : {INPUT_A, INPUT_B, TOLERANCE, GATE_MODE, MATCH_MODE}) {
            if (const VXPin* pin = GetPin(index)) {
                if (pin->GetStatus() > status) status = pin->GetStatus();
            }
        }
        if (status < ST_STREAMING) {
            m_idle_limit = BlockSize();
            SetProcessFunction(&Module::ProcessMatchIdle);
        } else if (m_variables.match_mode == A_EQ_B) {
            SetProcessFunction(&Module::ProcessMatchEqual);
        } else {
            SetProcessFunction(&Module::ProcessMatchGreater);
        }
    }

    void Open() override {
        // The equality test runs until the first status event, whatever
        // "Match Mode" holds.
        SetProcessFunction(&Module::ProcessMatchEqual);
        VXModule_base::Open();
        static_cast<GateState&>(*this) = GateState();
    }

    void ProcessMatchEqual(int32_t buffer_offset, int32_t sampleFrames) {
        Compare<true>(buffer_offset, sampleFrames);
    }
    void ProcessMatchGreater(int32_t buffer_offset, int32_t sampleFrames) {
        Compare<false>(buffer_offset, sampleFrames);
    }

    // Picks the test by "Match Mode" on every call, and asks to sleep while
    // the gate has been closed for at least a block.
    void ProcessMatchIdle(int32_t buffer_offset, int32_t sampleFrames) {
        if (m_variables.match_mode == A_EQ_B) {
            Compare<true>(buffer_offset, sampleFrames);
        } else {
            Compare<false>(buffer_offset, sampleFrames);
        }
        if (m_gate_off_count >= m_idle_limit) CallHost(HM_SLEEP);
    }

private:
    template <bool kEqual>
    void Compare(int32_t buffer_offset, int32_t sampleFrames) {
        const float* const a = m_variables.input_a + buffer_offset;
        const float* const b = m_variables.input_b + buffer_offset;
        const float* const t = m_variables.tolerance + buffer_offset;
        float* const gate = m_variables.gate + buffer_offset;
        const int16_t match_mode = m_variables.match_mode;
        const bool trigger = m_variables.gate_mode != ON_OFF;
        VXPin* const gate_pin = GetPin(GATE);
        // The clock of the call's first sample, asked for at the first edge.
        bool clock_known = false;
        uint32_t clock = 0;

        for (int32_t i = 0; i < sampleFrames; ++i) {
            const bool match = kEqual ? Equal(a[i], b[i], t[i]) : Greater(a[i], b[i], match_mode);
            float value = kClosed;
            if (!match) {
                m_trigger_latch = false;
            } else if (!trigger) {
                value = kOpen;
            } else if (!m_trigger_latch) {
                value = kOpen;
                m_trigger_latch = true;
            }
            gate[i] = value;
            if (value == kOpen) {
                m_gate_off_count = 0;
            } else {
                vx::CountUpSaturating(m_gate_off_count);  // a gate closed for days
            }
            // Each edge is reported at its own sample.
            if (value != m_last_gate) {
                if (!clock_known) {
                    clock = SampleClock();
                    clock_known = true;
                }
                if (gate_pin) gate_pin->TransmitStatus(clock + uint32_t(i), ST_CHANGED);
                m_last_gate = value;
            }
        }
    }
};

const vx::Identity kIdentity = {"MW_RizedUzuv", "MW_RizedUzuv 1.4+", "MW_RizedUzuv v1.4", 2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
