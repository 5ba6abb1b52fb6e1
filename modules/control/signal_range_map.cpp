// signal_range_map: maps the input linearly from the range In Low .. In High
// onto Out Low .. Out High, all four bounds in volts (float pins), the signal
// in samples (1.0 = 10 V). The slope is taken from the bounds at every call,
// so a bound that changes while the input streams shows at the next call;
// while the input is static the module runs one block and then sleeps, and a
// new bound wakes it for one more block. No infinity leaves the map: a
// result beyond the float range is held at the largest float of its sign.

#include <cmath>
#include <cstdint>
#include <limits>

#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/idle_countdown.h"
#include "vx_sdk2/pin_table.h"
#include "vx_sdk2/volts.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { INPUT, OUTPUT, IN_LOW, IN_HIGH, OUT_LOW, OUT_HIGH };

struct Variables {
    float* input = nullptr;
    float* output = nullptr;
    float in_low = -5.0f;
    float in_high = 5.0f;
    float out_low = 0.0f;
    float out_high = 10.0f;
};

// The pins in the order the host sees them; no pin sets a flag.
const vx::PinRow<Variables> kPins[] = {
    {{"Input", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::input},
    {{"Output", DR_OUT, DT_FSAMPLE, "0", nullptr}, &Variables::output},
    {{"In Low", DR_IN, DT_FLOAT32, "-5", nullptr}, &Variables::in_low},
    {{"In High", DR_IN, DT_FLOAT32, "5", nullptr}, &Variables::in_high},
    {{"Out Low", DR_IN, DT_FLOAT32, "0", nullptr}, &Variables::out_low},
    {{"Out High", DR_IN, DT_FLOAT32, "10", nullptr}, &Variables::out_high},
};

// Volts to samples, as a product with the float nearest to 0.1 (not the
// same bits as a division by 10).
constexpr float kVoltsToSample = 1.0f / vx::kVoltsPerSample;

// x rounded to float, a value beyond the float range held at the largest
// float of its sign, so that no infinity reaches the patch; NaN stays NaN.
inline float Saturated(double x) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (x > kLargest) return std::numeric_limits<float>::max();
    if (x < -kLargest) return -std::numeric_limits<float>::max();
    return static_cast<float>(x);
}

class Module : public VXModule_base {
public:
    Module(VXHostCallback host, int32_t host_data) : VXModule_base(host, host_data) {}
    ~Module() override {}

    void Open() override {
        VXModule_base::Open();
        SetProcessFunction(&Module::ProcessRangeMap);
        m_idle_installed = false;
    }

    void OnPinStatusChange(VXPin* pin) override {
        // The output follows the input's status.
        const VXPin* input = GetPin(INPUT);
        const int32_t status = input ? input->GetStatus() : ST_STATIC;
        if (VXPin* out = GetPin(OUTPUT)) out->TransmitStatus(SampleClock(), status);

        const int32_t index = pin->GetIndex();
        if (index == INPUT || index == OUTPUT) {
            if (status < ST_STREAMING) {
                m_idle_count = BlockSize();
                SetProcessFunction(&Module::ProcessRangeMapIdle);
                m_idle_installed = true;
            } else {
                SetProcessFunction(&Module::ProcessRangeMap);
                m_idle_installed = false;
            }
            return;
        }
        // A new bound changes the output once. While idle, run one more block
        // with it; the streaming function picks it up at its next call anyway.
        if (m_idle_installed) {
            if (VXPin* out = GetPin(OUTPUT)) out->TransmitStatus(SampleClock(), ST_CHANGED);
            m_idle_count = BlockSize();
        }
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        return vx::DeclarePinRow(kPins, index, m_pins, p);
    }

    void ProcessRangeMap(int32_t buffer_offset, int32_t sampleFrames) {
        // Slope and offsets in float, each operation rounded to float. An
        // input range too small for its slope to be a float (a quotient that
        // overflows, or a NaN) counts as empty, as a range of width 0 does.
        const float in_span = m_pins.in_high - m_pins.in_low;
        const float slope = in_span == 0.0f ? 0.0f : (m_pins.out_high - m_pins.out_low) / in_span;
        m_slope = std::isfinite(slope) ? slope : 0.0f;
        m_out_low_sample = m_pins.out_low * kVoltsToSample;
        m_in_low_sample = m_pins.in_low * kVoltsToSample;

        const float* const in = m_pins.input + buffer_offset;
        float* const out = m_pins.output + buffer_offset;
        // A flat map gives Out Low for every input, an infinite or NaN one
        // too (the product with 0 would make it NaN).
        if (m_slope == 0.0f) {
            const float level = Saturated(m_out_low_sample);
            for (int32_t i = 0; i < sampleFrames; ++i) out[i] = level;
            return;
        }
        const double slope_d = m_slope;
        const double in_low = m_in_low_sample;
        const double out_low = m_out_low_sample;
        // The map in double, rounded to float once per sample.
        for (int32_t i = 0; i < sampleFrames; ++i)
            out[i] = Saturated((in[i] - in_low) * slope_d + out_low);
    }

    void ProcessRangeMapIdle(int32_t buffer_offset, int32_t sampleFrames) {
        ProcessRangeMap(buffer_offset, sampleFrames);
        vx::CountDownToSleep(*this, m_idle_count, sampleFrames);
    }

private:
    Variables m_pins;
    float m_slope = 0.0f;
    float m_in_low_sample = 0.0f;
    float m_out_low_sample = 0.0f;
    int32_t m_idle_count = 0;  // samples the idle function runs before it sleeps
    bool m_idle_installed = false;
};

const char kAbout[] =
    "Wendrick Dororava v2.0\n"
    "\n"
    "Rescales incoming signal in the In Low - In High range to\n"
    "Out Low - Out High range.\n"
    "\n"
    "Example:\n"
    "In Low = -5\n"
    "In High = 5\n"
    "Out Low = 0\n"
    "Out High = 10\n"
    "This rescales the output of a basic Oscillator to the\n"
    "0-10 Volt range.";

const vx::Identity kIdentity = {"wk:Dororava2", "Wendrick Dororava v2.0", kAbout, 2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
