// midi_merge_select: passes MIDI from input A, input B, both, or neither to
// one output. Each message leaves as it arrives, with its own time stamp;
// nothing is merged or reordered. No audio work: the process function only
// asks the host to sleep.

#include <cstdint>

#include "vx_sdk2/sleeping_module.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { MIDI_IN_A, MIDI_IN_B, SELECT, MIDI_OUT };

struct Variables {
    int16_t select;
};

// The pins in the order the host sees them; no pin sets a flag.
const vx::PinRow<Variables> kPins[] = {
    {{"MIDI In A", DR_IN, DT_MIDI_STREAM, nullptr, nullptr}},
    {{"MIDI In B", DR_IN, DT_MIDI_STREAM, nullptr, nullptr}},
    {{"Select", DR_IN, DT_CHOICE, "0", "A,B,A+B,Off"}, &Variables::select},
    {{"MIDI Out", DR_OUT, DT_MIDI_STREAM, nullptr, nullptr}},
};

const vx::Identity kIdentity = {"MW_MIDI-AB-Vevezu2->1", "MW_MIDI-AB-Vevezu2->1 1.2+",
                                "MW_MIDI-AB-Vevezu2-1 V1.2\n", VX_SDK_VERSION_2230};

enum Select : int16_t { SELECT_A = 0, SELECT_B = 1, SELECT_BOTH = 2 };

class Module : public vx::PinsFirstModule<Variables> {
public:
    Module(VXHostCallback host, int32_t host_data)
        : vx::PinsFirstModule<Variables>(host, host_data, kPins) {}

    void OnPinStatusChange(VXPin*) override { CallHost(HM_SLEEP); }

    void OnMidiMessage(uint32_t t, int32_t message, int16_t pin) override {
        const int16_t select = m_variables.select;
        const bool pass = (select == SELECT_A && pin == MIDI_IN_A) ||
                          (select == SELECT_B && pin == MIDI_IN_B) || select == SELECT_BOTH;
        if (!pass) return;  // Off, or any value not in the list
        if (VXPin* out = GetPin(MIDI_OUT)) out->TransmitMidi(t, message);
    }
};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
