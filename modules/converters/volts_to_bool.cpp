// volts_to_bool: samples the input "Volts" (see volts_sampler.h) and turns
// each sampled voltage into a bool by comparing it with "Threshold (TH)":
// TRUE when it differs from the threshold ("Eq to TH"), or when it lies
// above it ("TH or Less"); "Invert Output" negates the result. Every test
// reports "Bool" as changed, even when its value stayed.
#include <cstdint>

#include "volts_sampler.h"
#include "vx_sdk2/pin_table.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { VOLTS, BOOL_OUT, METHOD, RATE, FALSE_IF, THRESHOLD, INVERT };

enum FalseIf : int16_t { EQUAL_TO_TH = 0, TH_OR_LESS = 1 };

struct Variables : converters::SamplerVariables {
    uint8_t bool_out = 0;
    int16_t false_if = EQUAL_TO_TH;
    float threshold = 0.0f;  // volts
    bool invert = false;
};

// Every pin carries the flag bit 0x20000, passed to the host as it is.
constexpr int32_t kFlags = 0x20000;

const vx::PinRow<Variables> kPins[] = {
    {{"Volts", DR_IN, DT_FSAMPLE, nullptr, nullptr, kFlags}, &Variables::volts_in},
    {{"Bool", DR_OUT, DT_BOOLEAN, nullptr, nullptr, kFlags}, &Variables::bool_out},
    {{"Sampling Method", DR_SETTING, DT_CHOICE, "1", converters::kSamplingMethodList, kFlags},
     &Variables::method},
    {{"Sampling Rate (Hz)", DR_SETTING, DT_FLOAT32, "40", nullptr, kFlags}, &Variables::rate},
    {{"Output FALSE if ", DR_SETTING, DT_CHOICE, "0", "Eq to TH=0,TH or Less", kFlags},
     &Variables::false_if},
    {{"Threshold (TH)", DR_SETTING, DT_FLOAT32, "0", nullptr, kFlags}, &Variables::threshold},
    {{"Invert Output", DR_SETTING, DT_BOOLEAN, "0", nullptr, kFlags}, &Variables::invert},
};

class Module : public converters::VoltsSampler {
public:
    Module(VXHostCallback host, int32_t host_data)
        : VoltsSampler(host, host_data, {VOLTS, METHOD, RATE, BOOL_OUT}, m_variables) {}

    void Open() override {
        VoltsSampler::Open();
        m_variables.bool_out = 0;
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        return vx::DeclarePinRow(kPins, index, m_variables, p);
    }

    void OnPinStatusChange(VXPin* pin) override {
        VoltsSampler::OnPinStatusChange(pin);
        if (Is(pin, FALSE_IF) || Is(pin, THRESHOLD) || Is(pin, INVERT)) SendValue();
    }

protected:
    void SendValue() override {
        // Both tests in float; with a NaN on either side both are false, so
        // "differs" is written as below-or-above rather than as !=.
        const float s = m_sampled;
        const float th = m_variables.threshold;
        bool result = m_variables.false_if == TH_OR_LESS ? s > th : (s < th || s > th);
        if (m_variables.invert) result = !result;
        m_variables.bool_out = result ? 1 : 0;
        if (VXPin* out = GetPin(BOOL_OUT)) out->TransmitStatus(SampleClock(), ST_CHANGED);
    }

private:
    Variables m_variables;
};

const vx::Identity kIdentity = {
    "PZT Diduv2Edoz", "PZT Diduv2Edoz",
    "PZT Volts To Bool - v1.0.3\n\nConverts incoming voltage to boolean values, dependant on "
    "the method chosen in properties.\n\nParameter changes reflect in the output immediately.",
    2230, /*version_for_index0_only=*/true, /*flags=*/0, /*extra_flags=*/0x40};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
