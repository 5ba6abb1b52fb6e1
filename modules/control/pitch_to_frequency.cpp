// pitch_to_frequency: turns a pitch (1 volt per octave, 440 Hz at 5 volts)
// into a frequency signal whose volts are hertz or kilohertz, sample by
// sample: 2^volts from a polynomial ("Fast" degree 3, "Accurate" degree 5),
// times 440 / 32 Hz (1.375) or its thousandth. While the pitch is static the
// module runs one block and then sleeps.
//
// The arithmetic is defined to the last bit in single precision rounded to
// nearest, so every process call holds the default floating-point setting and
// gives the caller's back before it returns.

#include <cstdint>

#include "pitch_exp2.h"
#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/float_setting.h"
#include "vx_sdk2/idle_countdown.h"
#include "vx_sdk2/pin_table.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { VOLTS, FREQ, FREQ_UNIT, PRECISION };

enum FreqUnit : int16_t { UNIT_HZ = 0, UNIT_KHZ = 1 };
enum Precision : int16_t { PRECISION_FAST = 0, PRECISION_ACCURATE = 1 };

struct Variables {
    float* volts_in = nullptr;
    float* freq_out = nullptr;
    int16_t freq_unit = UNIT_KHZ;
    int16_t precision = PRECISION_ACCURATE;
};

// The pins in the order the host sees them; no pin sets a flag.
const vx::PinRow<Variables> kPins[] = {
    {{"Volts", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::volts_in},
    {{"Freq", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::freq_out},
    {{"Freq Unit", DR_SETTING, DT_CHOICE, "1", "Hz,kHz"}, &Variables::freq_unit},
    {{"Precision", DR_SETTING, DT_CHOICE, "1", "Fast,Accurate"}, &Variables::precision},
};

// 2^volts times this is 440 Hz at 5 volts (440 / 32), in volts of the output.
constexpr float kHzScale = 1.375f;
constexpr float kKhzScale = 0.001375f;

// The size of the buffer the host writes its vendor text into.
constexpr int32_t kVendorTextSize = 100;

class Module : public VXModule_base {
public:
    Module(VXHostCallback host, int32_t host_data) : VXModule_base(host, host_data) {}
    ~Module() override {}

    void Open() override {
        VXModule_base::Open();
        // The host has written the stored unit; the scale holds from the
        // first block on, not only after a unit notification.
        m_scale = ScaleFor(m_pins.freq_unit);
        SetProcessFunction(&Module::ProcessPitchToFrequency);
        // Asked for, not used; the buffer's size goes with it.
        char vendor[kVendorTextSize] = {};
        CallHost(HM_HOST_VENDOR, 0, kVendorTextSize, vendor);
    }

    // The output follows the pitch's status; a static pitch runs one block
    // with the current settings and then sleeps. A new unit changes the
    // output a thousandfold, so it counts as a change of the output.
    void OnPinStatusChange(VXPin* pin) override {
        const VXPin* volts = GetPin(VOLTS);
        int32_t status = volts ? volts->GetStatus() : ST_STATIC;
        if (pin->GetIndex() == FREQ_UNIT) {
            m_scale = ScaleFor(m_pins.freq_unit);
            if (status < ST_CHANGED) status = ST_CHANGED;
        }
        if (VXPin* out = GetPin(FREQ)) out->TransmitStatus(SampleClock(), status);
        if (status < ST_STREAMING) {
            m_idle_count = BlockSize();
            SetProcessFunction(&Module::ProcessPitchToFrequencyIdle);
        } else {
            SetProcessFunction(&Module::ProcessPitchToFrequency);
        }
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        return vx::DeclarePinRow(kPins, index, m_pins, p);
    }

    void ProcessPitchToFrequency(int32_t buffer_offset, int32_t sampleFrames) {
        const vx::DefaultFloatSetting fp;  // round to nearest until return
        const float* const volts = m_pins.volts_in + buffer_offset;
        float* const freq = m_pins.freq_out + buffer_offset;
        const float scale = m_scale;
        // Precision is read once per call.
        if (m_pins.precision != PRECISION_FAST) {
            for (int32_t i = 0; i < sampleFrames; ++i)
                freq[i] = pitch_exp2::Exp2Accurate(volts[i]) * scale;
        } else {
            for (int32_t i = 0; i < sampleFrames; ++i)
                freq[i] = pitch_exp2::Exp2Fast(volts[i]) * scale;
        }
    }

    void ProcessPitchToFrequencyIdle(int32_t buffer_offset, int32_t sampleFrames) {
        ProcessPitchToFrequency(buffer_offset, sampleFrames);
        vx::CountDownToSleep(*this, m_idle_count, sampleFrames);
    }

private:
    static float ScaleFor(int16_t unit) { return unit == UNIT_HZ ? kHzScale : kKhzScale; }

    Variables m_pins;
    float m_scale = kKhzScale;
    int32_t m_idle_count = 0;  // samples the idle function runs before it sleeps
};

const vx::Identity kIdentity = {"wk:Deduv2Iroz", "Wendrick Deduv2Iroz", "", 2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
