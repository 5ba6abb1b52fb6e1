// midi_panic: sends All Notes Off, Reset All Controllers or both, on one
// channel or on all sixteen, when the gate rises. The gate is looked at in
// the first sample of each process call only; a rise is answered once, and
// the gate must fall to 0 or below before the next rise counts.

#include <cstdint>

#include "vx_sdk2/sleeping_module.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { GATE, MESSAGE, CHANNEL, MIDI_OUT };

struct Variables {
    float* gate;
    int16_t message;
    int16_t channel;
};

// The pins in the order the host sees them; no pin sets a flag.
const vx::PinRow<Variables> kPins[] = {
    {{"Gate", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::gate},
    {{"Message", DR_IN, DT_CHOICE, "0", "All Notes Off,Reset All Controllers,Both"},
     &Variables::message},
    {{"Channel", DR_IN, DT_CHOICE, "1", "All,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"},
     &Variables::channel},
    {{"MIDI Out", DR_OUT, DT_MIDI_STREAM, nullptr, nullptr}},
};

const vx::Identity kIdentity = {"MW_ZUDOZodad", "MW_ZUDOZodad 1.2+", "MW_ZUDOZodad v1.2\n",
                                VX_SDK_VERSION_2230};

constexpr int16_t kChannels = 16;  // Channel choices 1 to 16; 0 is All

enum Message : int16_t { ALL_NOTES_OFF = 0, RESET_CONTROLLERS = 1, BOTH = 2 };

// Control changes with value 0, channel nibble 0.
constexpr int32_t kAllNotesOff = 0x7BB0;       // controller 123
constexpr int32_t kResetControllers = 0x79B0;  // controller 121

class Module : public vx::SleepingModule<Variables> {
public:
    Module(VXHostCallback host, int32_t host_data)
        : vx::SleepingModule<Variables>(host, host_data, kPins) {}

    void Open() override {
        SetProcessFunction(&Module::ProcessGateEdge);
        VXModule_base::Open();
        m_latched = false;
    }

    void OnPinStatusChange(VXPin*) override { CallHost(HM_SLEEP); }

    void ProcessGateEdge(int32_t buffer_offset, int32_t) {
        const float x = m_variables.gate[buffer_offset];
        if (!(x > 0.0f)) {  // zero, negative or NaN
            m_latched = false;
            return;
        }
        if (m_latched) return;
        m_latched = true;

        // A channel choice outside the list (a raw word from the host) names
        // no channel; its nibble would spill into the status byte and send
        // another kind of message.
        const int16_t channel = m_variables.channel;
        if (channel < 0 || channel > kChannels) return;
        const int32_t first = channel == 0 ? 0 : channel - 1;
        const int32_t last = channel == 0 ? kChannels - 1 : channel - 1;
        for (int32_t c = first; c <= last; ++c) {
            switch (m_variables.message) {
            case ALL_NOTES_OFF: Send(kAllNotesOff + c); break;
            case RESET_CONTROLLERS: Send(kResetControllers + c); break;
            case BOTH:
                Send(kAllNotesOff + c);
                Send(kResetControllers + c);
                break;
            default: break;
            }
        }
    }

private:
    void Send(int32_t word) {
        if (VXPin* out = GetPin(MIDI_OUT)) out->TransmitMidi(SampleClock(), word);
    }

    bool m_latched = false;  // the gate was high at the last call's first sample
};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
