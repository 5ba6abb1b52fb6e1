// curve_distort: a waveshaper. Each input sample x goes through the rational
// curve (1 + k) x / (k |x| + 1), with k = 2a / (1 - a) from the "Amount"
// sample a, and is scaled by "Level" (10 V, the sample 1.0, is unity gain).
// "0dB" shapes x itself, so full scale stays full scale for every Amount;
// "-6dB" shapes 2x and halves the result. Amount 0 passes x unchanged.
//
// Positive amounts bend the curve towards a hard clip. Negative amounts turn
// it into an expander whose pole (k |x| + 1 = 0) moves into the signal range
// as the amount falls (below about -3.3 V in "-6dB", at -10 V in "0dB"); the
// output is held at full scale (or at the level, when that is larger) there
// instead of running off to infinity.

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/idle_countdown.h"
#include "vx_sdk2/pin_table.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { MODE, INPUT, AMOUNT, LEVEL, OUTPUT };

enum Mode : int16_t { MODE_0DB = 0, MODE_MINUS_6DB = 1 };

struct Variables {
    int16_t mode = MODE_MINUS_6DB;
    float* input = nullptr;
    float* amount_in = nullptr;
    float* level_in = nullptr;
    float* output = nullptr;
};

// The pins in the order the host sees them; no pin sets a flag. Amount's
// extra text is its range in volts.
const vx::PinRow<Variables> kPins[] = {
    {{"Mode", DR_IN, DT_CHOICE, "1", "0dB,-6dB"}, &Variables::mode},
    {{"Input", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::input},
    {{"Amount", DR_IN, DT_FSAMPLE, "0", "9.99,-9.99,9.99,-9.99"}, &Variables::amount_in},
    {{"Level", DR_IN, DT_FSAMPLE, "10", nullptr}, &Variables::level_in},
    {{"Output", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::output},
};

// Amount 1.0 would make k infinite (and the output NaN); the float just
// below it gives the same hard clip with a finite k.
constexpr float kLargestAmount = 0.99999994f;

// The curve's parameter for an Amount sample, in double.
inline double CurveParameter(float amount) {
    const double a = amount == 1.0f ? kLargestAmount : amount;
    return 2.0 * a / (1.0 - a);
}

// The shaped and scaled sample, in double: c(y) L times gain, c(y) the curve
// at y. For k < 0 a pole (k |y| + 1 = 0) may lie in reach of y, and near it
// the result runs off to infinity (and past it flips sign); there the result
// is held at +-max(1, |L|), full scale or the level, whichever is larger, so
// every result within that bound stays exactly as it is. The flat curve of
// k = -1 divides 0 by 0 at its pole and stays 0 there; so does a level of 0
// at an infinite curve value.
inline double Shaped(double y, double k, double level, double gain) {
    double r = (1.0 + k) * y / (k * std::fabs(y) + 1.0) * level * gain;
    if (k < 0.0) {
        const double bound = std::fabs(level) > 1.0 ? std::fabs(level) : 1.0;
        if (r > bound) {
            r = bound;
        } else if (r < -bound) {
            r = -bound;
        } else if (std::isnan(r) && !std::isnan(y) && !std::isnan(level)) {
            r = 0.0;
        }
    }
    return r;
}

class Module : public VXModule_base {
public:
    Module(VXHostCallback host, int32_t host_data) : VXModule_base(host, host_data) {}
    ~Module() override {}

    void Open() override {
        VXModule_base::Open();
        SetProcessFunction(&Module::ProcessShape0dB);
    }

    // Any pin: the output's status is the input's, whichever pin changed.
    // A static input of exactly 0 gives 0 whatever Amount and Level do: a
    // change once, then the module may sleep. Otherwise a streaming Amount
    // or Level keeps the output streaming as a streaming input does.
    void OnPinStatusChange(VXPin*) override {
        VXPin* const input = GetPin(INPUT);
        int32_t status = input ? input->GetStatus() : ST_STATIC;
        if (status <= ST_CHANGED && input && input->CurrentSample() == 0.0f) {
            status = ST_CHANGED;
        } else {
            for (int32_t index : {AMOUNT, LEVEL}) {
                const VXPin* pin = GetPin(index);
                if (pin && pin->GetStatus() == ST_STREAMING) status = ST_STREAMING;
            }
        }
        if (VXPin* out = GetPin(OUTPUT)) out->TransmitStatus(SampleClock(), status);

        if (status <= ST_CHANGED) {
            m_idle_count = BlockSize();
            SetProcessFunction(&Module::ProcessShapeIdle);
        } else if (m_pins.mode == MODE_0DB) {
            SetProcessFunction(&Module::ProcessShape0dB);
        } else if (m_pins.mode == MODE_MINUS_6DB) {
            SetProcessFunction(&Module::ProcessShapeMinus6dB);
        }
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        return vx::DeclarePinRow(kPins, index, m_pins, p);
    }

    void ProcessShape0dB(int32_t buffer_offset, int32_t sampleFrames) {
        Shape<MODE_0DB>(buffer_offset, sampleFrames);
    }
    void ProcessShapeMinus6dB(int32_t buffer_offset, int32_t sampleFrames) {
        Shape<MODE_MINUS_6DB>(buffer_offset, sampleFrames);
    }
    void ProcessShapeIdle(int32_t buffer_offset, int32_t sampleFrames) {
        if (m_pins.mode == MODE_MINUS_6DB) {
            Shape<MODE_MINUS_6DB>(buffer_offset, sampleFrames);
        } else {
            Shape<MODE_0DB>(buffer_offset, sampleFrames);
        }
        vx::CountDownToSleep(*this, m_idle_count, sampleFrames);
    }

private:
    // Everything in double, rounded to float once per sample.
    template <Mode kMode>
    void Shape(int32_t buffer_offset, int32_t sampleFrames) {
        const float* const input = m_pins.input + buffer_offset;
        const float* const amount = m_pins.amount_in + buffer_offset;
        const float* const level = m_pins.level_in + buffer_offset;
        float* const output = m_pins.output + buffer_offset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const double k = CurveParameter(amount[i]);
            if (kMode == MODE_0DB) {
                output[i] = static_cast<float>(Shaped(input[i], k, level[i], 1.0));
            } else {
                output[i] = static_cast<float>(Shaped(2.0 * input[i], k, level[i], 0.5));
            }
        }
    }

    Variables m_pins;
    int32_t m_idle_count = 0;  // samples the idle function runs before it sleeps
};

const vx::Identity kIdentity = {"curve_distort", "curve_distort", "", 2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
