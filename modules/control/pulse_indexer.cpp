// pulse_indexer: a stepper. Each rising edge of "Pulse In" moves the output
// by "Step Amount" between "Start" and "End", in one of four bound modes (run
// on past the bounds, stop at them, wrap around, or reverse); a rising edge
// of "Reset" puts it back to Start. Until the first pulse the output is 0,
// and "Off/On" set to Off silences it.
//
// Positions, bounds and steps are signed 32-bit fixed-point numbers in units
// of 0.00001 of a sample (0.0001 volt): 1 volt is 10000 units. They wrap
// around like two's-complement integers. Step Amount, Start and End are read
// when their pins report a change; the pulse and reset inputs sample by
// sample. Every change of the position is reported as a change of the output
// at its own sample clock, so modules downstream that sleep on a static
// input still see each step.

#include <cstdint>

#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/float_setting.h"
#include "vx_sdk2/float_to_int.h"
#include "vx_sdk2/idle_countdown.h"
#include "vx_sdk2/pin_table.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t {
    PULSE_IN,
    STEP_AMOUNT,
    START,
    END,
    RESET,
    MODE,
    OFF_ON,
    OUTPUT,
    RESOLUTION,
};

enum Mode : int16_t { CONTINUOUS = 0, STOP_AT_BOUNDS = 1, WRAP_AT_BOUNDS = 2, REVERSE_AT_BOUNDS = 3 };
enum OffOn : int16_t { OFF = 0, ON = 1 };

// Resolution values with a quantum of their own; the rest follow the step.
constexpr int16_t kResolutionAuto = 0;
constexpr int16_t kResolutionStep = 2;
constexpr int32_t kResolutionQuantum[] = {0,     10000,  0,      1000,   2500,  5000,
                                          20000, 50000, 100000, 250000, 500000};
constexpr int16_t kResolutionCount = 11;

struct Variables {
    float* pulse_in = nullptr;
    float* step_amount_in = nullptr;
    float* start_in = nullptr;
    float* end_in = nullptr;
    float* reset_in = nullptr;
    int16_t mode = CONTINUOUS;
    int16_t on = ON;
    float* output = nullptr;
    int16_t resolution = kResolutionAuto;
};

// The pins in the order the host sees them; no pin sets a flag. Resolution's
// items are volts: the quantum a wrap lands one step past the far bound with.
const vx::PinRow<Variables> kPins[] = {
    {{"Pulse In", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::pulse_in},
    {{"Step Amount", DR_IN, DT_FSAMPLE, "1", nullptr}, &Variables::step_amount_in},
    {{"Start", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::start_in},
    {{"End", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::end_in},
    {{"Reset", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::reset_in},
    {{"Mode", DR_IN, DT_CHOICE, "0",
      "Continuous,Stop at Bounds,Wrap at Bounds,Reverse at Bounds"},
     &Variables::mode},
    {{"Off/On", DR_IN, DT_CHOICE, "1", "Off,On"}, &Variables::on},
    {{"Output", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::output},
    {{"Resolution", DR_SETTING, DT_CHOICE, "0",
      "<Auto>=0,1,Step Amount=2,0.1=3,0.25=4,0.5=5,2=6,5=7,10=8,25=9,50=10"},
     &Variables::resolution},
};

// Fixed-point units per sample, the input limit that keeps the scaled value
// near the int32 range, and one unit as a sample value (the float nearest to
// 0.00001, which the output product uses as it stands).
constexpr double kUnitsPerSample = 100000.0;
constexpr float kInputLimit = 42949.0f;
constexpr float kUnit = 0.00001f;

// Two's-complement wrap-around of a wider result into int32.
inline int32_t Wrapped(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// A sample limited to +-kInputLimit (NaN passes).
inline float Limited(float v) {
    if (v > kInputLimit) return kInputLimit;
    if (v < -kInputLimit) return -kInputLimit;
    return v;
}

// The nearest unit, halves away from zero, saturated at the int32 limits. The
// product is exact in double, and so is the sum wherever it could meet an
// integer, so truncation gives the same result under any rounding. A NaN
// sample counts as 0.
inline int32_t ToFixed(float limited) {
    const double scaled = double(limited) * kUnitsPerSample;
    return vx::TruncateToInt32(limited < 0.0f ? scaled - 0.5 : scaled + 0.5, 0);
}

// 10 to the number of trailing decimal zeros of the step; 1 for a step of 0.
inline int32_t AutoQuantum(int32_t amount) {
    if (amount == 0) return 1;
    int32_t quantum = 1;
    while (amount % 10 == 0) {
        amount /= 10;
        quantum *= 10;
    }
    return quantum;
}

// Where a wrap lands: one quantum past the far bound is the near bound, and
// the overshoot beyond that quantum carries on from there. lo..hi is the range
// (hi - lo >= 0), over = how far the step went past the bound it was heading
// for (> 0); the result is the offset from the near bound, toward the range.
// The overshoot is taken modulo the cycle (range plus quantum), so a step
// larger than the range still lands inside it; without a cycle (a quantum of
// minus the range or less) it lands on the near bound.
inline int64_t WrapOffset(int64_t lo, int64_t hi, int64_t over, int64_t quantum) {
    const int64_t cycle = hi - lo + quantum;
    if (cycle <= 0) return 0;
    over = (over - 1) % cycle + 1;
    return over > quantum ? over - quantum : 0;
}

// The stepper's state, as every open starts it (a host that restarts its
// processing opens an instance again: it then steps as after its first open).
struct StepperState {
    float m_prev_pulse = 0.0f;
    float m_prev_reset = 0.0f;
    int32_t m_start_fixed = 0;
    int32_t m_end_fixed = 0;
    int32_t m_amount = 0;
    int32_t m_span = 0;  // End - Start, wrapped
    int32_t m_quantum = 100000;
    int32_t m_direction = 1;  // Reverse at Bounds: +1 or -1
    int32_t m_position = 0;
    int32_t m_reported_position = 0;
    bool m_awaiting_first_pulse = true;
    int32_t m_idle_count = 0;  // samples the idle function runs before it sleeps
};

class Module : public VXModule_base, private StepperState {
public:
    Module(VXHostCallback host, int32_t host_data) : VXModule_base(host, host_data) {}
    ~Module() override {}

    void Open() override {
        VXModule_base::Open();
        static_cast<StepperState&>(*this) = StepperState();
        SetProcessFunction(&Module::ProcessUntilFirstPulse);
    }

    void OnPinStatusChange(VXPin* pin) override {
        int32_t status = ST_STATIC;
        for (int32_t index = PULSE_IN; index <= RESET; ++index) {
            const VXPin* input = GetPin(index);
            if (input && input->GetStatus() > status) status = input->GetStatus();
        }
        switch (pin->GetIndex()) {
        case STEP_AMOUNT: {
            const float v = Limited(CurrentSample(STEP_AMOUNT));
            // Nothing moves with a step of 0 while no pulse and no reset
            // streams: no need to keep streaming. Pulses of a step of 0 still
            // move the output (the first pulse, a reset, a wrap from below
            // the range), and every sample of them feeds the edge tests that
            // the next event's calls go on from.
            if (v == 0.0f && !vx::Streams(*this, PULSE_IN) && !vx::Streams(*this, RESET))
                status = ST_CHANGED;
            m_amount = ToFixed(v);
            if (m_pins.resolution == kResolutionAuto) {
                m_quantum = AutoQuantum(m_amount);
            } else if (m_pins.resolution == kResolutionStep) {
                m_quantum = m_amount;
            }
            break;
        }
        case START:
            m_start_fixed = ToFixed(Limited(CurrentSample(START)));
            m_span = Wrapped(int64_t(m_end_fixed) - m_start_fixed);
            break;
        case END:
            m_end_fixed = ToFixed(Limited(CurrentSample(END)));
            m_span = Wrapped(int64_t(m_end_fixed) - m_start_fixed);
            break;
        case MODE:
            m_position = 0;
            if (m_pins.mode == REVERSE_AT_BOUNDS) {
                m_direction = 1;
                ReadAmountAgain();
            }
            break;
        case OFF_ON:
            m_position = 0;
            if (m_pins.on == OFF) {
                status = ST_CHANGED;
            } else if (m_pins.mode == REVERSE_AT_BOUNDS) {
                ReadAmountAgain();
            }
            break;
        case RESOLUTION:
            if (m_pins.resolution == kResolutionAuto) {
                m_quantum = AutoQuantum(m_amount);
            } else if (m_pins.resolution == kResolutionStep) {
                m_quantum = m_amount;
            } else if (m_pins.resolution > 0 && m_pins.resolution < kResolutionCount) {
                m_quantum = kResolutionQuantum[m_pins.resolution];
            }
            break;
        default:
            break;
        }
        ReportPosition(SampleClock());

        // Off holds the output at 0 whatever streams: only the idle function
        // writes silence.
        if (m_pins.on != OFF && status >= ST_STREAMING) {
            if (m_awaiting_first_pulse) {
                SetProcessFunction(&Module::ProcessUntilFirstPulse);
            } else {
                SetProcessFunction(&Module::ProcessSteps);
            }
        } else {
            m_idle_count = BlockSize();
            SetProcessFunction(&Module::ProcessStepsIdle);
        }
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        return vx::DeclarePinRow(kPins, index, m_pins, p);
    }

    void ProcessSteps(int32_t buffer_offset, int32_t sampleFrames) {
        Steps(buffer_offset, sampleFrames, SampleClock());
    }

    // Output 0 until the first rising edge of Pulse In; that edge outputs
    // Start, and the steps run from it over the rest of the call and for good.
    void ProcessUntilFirstPulse(int32_t buffer_offset, int32_t sampleFrames) {
        const float* const pulse = m_pins.pulse_in + buffer_offset;
        float* const output = m_pins.output + buffer_offset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            if (pulse[i] > 0.0f && m_prev_pulse <= 0.0f) {
                m_awaiting_first_pulse = false;
                // One step back from Start, so that the edge steps onto it.
                m_position = Wrapped(int64_t(m_start_fixed) - m_amount);
                Steps(buffer_offset + i, sampleFrames - i, SampleClock() + uint32_t(i));
                SetProcessFunction(&Module::ProcessSteps);
                return;
            }
            output[i] = 0.0f;
            m_prev_pulse = pulse[i];
        }
    }

    void ProcessStepsIdle(int32_t buffer_offset, int32_t sampleFrames) {
        if (m_pins.on == OFF) {
            float* const output = m_pins.output + buffer_offset;
            for (int32_t i = 0; i < sampleFrames; ++i) output[i] = 0.0f;
        } else if (m_awaiting_first_pulse) {
            ProcessUntilFirstPulse(buffer_offset, sampleFrames);
        } else {
            ProcessSteps(buffer_offset, sampleFrames);
        }
        vx::CountDownToSleep(*this, m_idle_count, sampleFrames);
    }

private:
    float CurrentSample(int32_t index) {
        VXPin* pin = GetPin(index);
        return pin ? pin->CurrentSample() : 0.0f;
    }

    // Step Amount again, and the automatic quantum with it (another
    // Resolution keeps its quantum).
    void ReadAmountAgain() {
        m_amount = ToFixed(Limited(CurrentSample(STEP_AMOUNT)));
        if (m_pins.resolution == kResolutionAuto) m_quantum = AutoQuantum(m_amount);
    }

    // Reports the output as changed at clock when the position moved since
    // the last report.
    void ReportPosition(uint32_t clock) {
        if (m_position == m_reported_position) return;
        m_reported_position = m_position;
        if (VXPin* out = GetPin(OUTPUT)) out->TransmitStatus(clock, ST_CHANGED);
    }

    // The stepping over one stretch whose first sample has the sample clock
    // clock. A reset edge wins over a pulse edge on the same sample.
    void Steps(int32_t buffer_offset, int32_t sampleFrames, uint32_t clock) {
        const vx::DefaultFloatSetting fp;  // the output product rounds to nearest
        const float* const pulse = m_pins.pulse_in + buffer_offset;
        const float* const reset = m_pins.reset_in + buffer_offset;
        float* const output = m_pins.output + buffer_offset;
        const double unit = kUnit;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            // A NaN sample makes no edge, and a NaN before it counts as high.
            if (reset[i] > 0.0f && m_prev_reset <= 0.0f) {
                m_position = m_start_fixed;
            } else if (pulse[i] > 0.0f && m_prev_pulse <= 0.0f) {
                Step();
            }
            // The product in double, rounded to float.
            output[i] = static_cast<float>(double(m_position) * unit);
            ReportPosition(clock + uint32_t(i));
            m_prev_reset = reset[i];
            m_prev_pulse = pulse[i];
        }
    }

    // One pulse: the step, tested against the bound ahead of it only (both
    // bounds inclusive), and the bound mode where it goes past.
    void Step() {
        const int32_t step =
            m_pins.mode == REVERSE_AT_BOUNDS ? Wrapped(int64_t(m_direction) * m_amount) : m_amount;
        const int32_t next = Wrapped(int64_t(m_position) + step);
        // The range in order: Start..End, or End..Start when End is not above.
        const int32_t lo = m_span > 0 ? m_start_fixed : m_end_fixed;
        const int32_t hi = m_span > 0 ? m_end_fixed : m_start_fixed;
        if (step > 0 ? next <= hi : next >= lo) {
            m_position = next;
            return;
        }
        switch (m_pins.mode) {
        case CONTINUOUS:
            m_position = next;
            break;
        case WRAP_AT_BOUNDS:
            m_position = Wrap(next, step, lo, hi);
            break;
        case REVERSE_AT_BOUNDS:
            m_position = Wrapped(int64_t(m_position) - step);
            m_direction = -m_direction;
            break;
        default:  // Stop at Bounds, and any unknown mode, stay.
            break;
        }
    }

    // A step that went past hi (step > 0) or lo lands on the opposite bound,
    // less what it went past by beyond one quantum: the near bound or further
    // in, in 32-bit wrap-around arithmetic. Where that would still be past
    // the far bound (a step larger than the range), the overshoot is taken
    // around the range as often as it takes instead.
    int32_t Wrap(int32_t next, int32_t step, int32_t lo, int32_t hi) const {
        const int32_t q = m_quantum;
        if (step > 0) {
            const int32_t landed = Wrapped(int64_t(next) - hi + lo - q);
            const int32_t wrapped = landed > lo ? landed : lo;
            // (lo > hi only where End - Start itself wrapped around.)
            if (wrapped <= hi || lo > hi) return wrapped;
            return Wrapped(lo + WrapOffset(lo, hi, int64_t(next) - hi, q));
        }
        const int32_t landed = Wrapped(int64_t(next) - lo + hi + q);
        const int32_t wrapped = landed < hi ? landed : hi;
        if (wrapped >= lo || lo > hi) return wrapped;
        return Wrapped(hi - WrapOffset(lo, hi, int64_t(lo) - next, q));
    }

    Variables m_pins;
};

const vx::Identity kIdentity = {"pulse_indexer", "pulse_indexer module",
                                "pulse_indexer module V1.6.1", 2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
