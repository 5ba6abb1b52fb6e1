// volts_to_bool: samples the input "Volts" (see volts_sampler.h) and turns
// each sampled voltage into a bool by comparing it with "Threshold (TH)":
// TRUE when it differs from the threshold ("Eq to TH"), or when it lies
// above it ("TH or Less"); "Invert Output" negates the result. Every test
// reports "Bool" as changed, even when its value stayed.
#include <cstdint>

#include "volts_sampler.h"
#include "vx_sdk2/pin_declaration.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { VOLTS, BOOL_OUT, METHOD, RATE, FALSE_IF, THRESHOLD, INVERT, PIN_COUNT };

// Every pin carries the flag bit 0x20000, passed to the host as it is.
constexpr int32_t kFlags = 0x20000;

const vx::PinDeclaration kPins[PIN_COUNT] = {
    {"Volts", DR_IN, DT_FSAMPLE, nullptr, nullptr, kFlags},
    {"Bool", DR_OUT, DT_BOOLEAN, nullptr, nullptr, kFlags},
    {"Sampling Method", DR_SETTING, DT_CHOICE, "1", converters::kSamplingMethodList, kFlags},
    {"Sampling Rate (Hz)", DR_SETTING, DT_FLOAT32, "40", nullptr, kFlags},
    {"Output FALSE if ", DR_SETTING, DT_CHOICE, "0", "Eq to TH=0,TH or Less", kFlags},
    {"Threshold (TH)", DR_SETTING, DT_FLOAT32, "0", nullptr, kFlags},
    {"Invert Output", DR_SETTING, DT_BOOLEAN, "0", nullptr, kFlags},
};

enum FalseIf : int16_t { EQUAL_TO_TH = 0, TH_OR_LESS = 1 };

class Module : public converters::VoltsSampler {
public:
    Module(VXHostCallback host, int32_t host_data)
        : VoltsSampler(host, host_data, {VOLTS, METHOD, RATE, BOOL_OUT}) {}

    void Open() override {
        VoltsSampler::Open();
        m_bool = 0;
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        if (index < 0 || index >= PIN_COUNT) return false;
        void* const variables[PIN_COUNT] = {&m_voltsIn, &m_bool,      &m_method, &m_rate,
                                            &m_falseIf, &m_threshold, &m_invert};
        vx::DeclarePin(kPins[index], variables[index], p);
        return true;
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
        const float th = m_threshold;
        bool result = m_falseIf == TH_OR_LESS ? s > th : (s < th || s > th);
        if (m_invert) result = !result;
        m_bool = result ? 1 : 0;
        if (VXPin* out = GetPin(BOOL_OUT)) out->TransmitStatus(SampleClock(), ST_CHANGED);
    }

private:
    uint8_t m_bool = 0;
    int16_t m_falseIf = EQUAL_TO_TH;
    float m_threshold = 0.0f;  // volts
    bool m_invert = false;
};

const vx::Identity kIdentity = {
    "PZT Diduv2Edoz", "PZT Diduv2Edoz",
    "PZT Volts To Bool - v1.0.3\n\nConverts incoming voltage to boolean values, dependant on "
    "the method chosen in properties.\n\nParameter changes reflect in the output immediately.",
    2230, /*version_for_index0_only=*/true, /*flags=*/0, /*extra_flags=*/0x40};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
