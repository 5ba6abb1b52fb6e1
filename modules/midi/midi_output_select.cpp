// midi_output_select: passes MIDI from one input to one of any number of
// outputs, or to none. Output 1 is "MIDI Out", output 2 the "spare" pin, and
// further outputs are the copies of "spare" the host adds. No audio work:
// the process function only asks the host to sleep.

#include <cstdint>

#include "vx_sdk2/sleeping_module.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { MIDI_IN, SELECT, MIDI_OUT, SPARE };

struct Variables {
    int16_t select;
};

// IO_REPEATING with the flags 0x4 and 0x40, which are passed to the host
// as they stand.
constexpr int32_t kRepeatingFlags = 0x4 | IO_REPEATING | 0x40;

// The pins in the order the host sees them.
const vx::PinRow<Variables> kPins[] = {
    {{"MIDI In", DR_IN, DT_MIDI_STREAM, nullptr, nullptr}},
    {{"Select", DR_IN, DT_CHOICE, "1", "range: 0,99"}, &Variables::select},
    {{"MIDI Out", DR_OUT, DT_MIDI_STREAM, nullptr, nullptr}},
    {{"spare", DR_OUT, DT_MIDI_STREAM, nullptr, nullptr, kRepeatingFlags}},
};

const vx::Identity kIdentity = {"MW_RIDEZidiri1->M", "MW_RIDEZidiri1->M 1.1+",
                                "MW_RIDEZidiri1->M V1.1\n", VX_SDK_VERSION_2230};

// The pins before the outputs: output k is pin k + 1.
constexpr int32_t kPinsBeforeOutputs = 2;

class Module : public vx::PinsFirstModule<Variables> {
public:
    Module(VXHostCallback host, int32_t host_data)
        : vx::PinsFirstModule<Variables>(host, host_data, kPins) {}

    void Open() override {
        vx::PinsFirstModule<Variables>::Open();
        m_output_count = CallHost(HM_PIN_COUNT) - kPinsBeforeOutputs;
    }

    // A selection past the last output switches the routing off; 1 stays 1
    // even without outputs.
    void OnPinStatusChange(VXPin* pin) override {
        int16_t& select = m_variables.select;
        if (pin->GetIndex() == SELECT && select > 1 && select > m_output_count) select = 0;
    }

    void OnMidiMessage(uint32_t t, int32_t message, int16_t) override {
        const int16_t select = m_variables.select;
        if (m_output_count < 1 || select < 1 || select > m_output_count) return;
        if (VXPin* out = GetPin(select + 1)) out->TransmitMidi(t, message);
    }

private:
    int32_t m_output_count = 0;  // MIDI outputs: the host's pin count less 2
};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
