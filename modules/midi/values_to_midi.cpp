// values_to_midi: builds one MIDI message from float inputs and sends it
// whenever the chosen input changes. The parts come from four inputs
// (status, channel, data 1, data 2) or from one combined value 0x00d2d1sc;
// every part is forced into its legal range, and a message whose status is
// not legal is dropped. No audio work: the process function only asks the
// host to sleep, and everything happens when an input changes.
//
// The inputs are only read, never written back: every send converts them
// afresh and checks status, channel and data, so the channel the user set is
// the channel every trigger path sends on.

#include <cstdint>

#include "message_from_values.h"
#include "vx_sdk2/sleeping_module.h"
#include "vx_sdk2/vx_export.h"

namespace {

using midi_values::FloatToInt;
using midi_values::PackedMessage;
using midi_values::Parts;

enum Pin : int32_t { TRIGGER_FROM, TRIGGER, COMBINED, STATUS, CHANNEL, DATA1, DATA2, MIDI };

struct Variables {
    int16_t trigger_from;
    bool trigger;
    float combined;
    float status;
    float channel;
    float data1;
    float data2;
};

// 0x20000 is passed to the host as it stands.
constexpr int32_t kHostFlag = 0x20000;

const vx::PinRow<Variables> kPins[] = {
    {{"Trigger MIDI from ", DR_IN, DT_CHOICE, "1",
      "Trigger=1,Combined,Status,Channel,Data 1,Data 2",
      kHostFlag | IO_ALSO_DSP | IO_UI_COMMUNICATION},
     &Variables::trigger_from},
    {{"Trigger", DR_IN, DT_BOOLEAN, nullptr, nullptr, kHostFlag}, &Variables::trigger},
    {{"Float Combined", DR_IN, DT_FLOAT32, nullptr, nullptr, kHostFlag}, &Variables::combined},
    {{"Status", DR_IN, DT_FLOAT32, nullptr, nullptr, kHostFlag}, &Variables::status},
    {{"Channel", DR_IN, DT_FLOAT32, nullptr, nullptr, kHostFlag}, &Variables::channel},
    {{"Data 1", DR_IN, DT_FLOAT32, nullptr, nullptr, kHostFlag}, &Variables::data1},
    {{"Data 2", DR_IN, DT_FLOAT32, nullptr, nullptr, kHostFlag}, &Variables::data2},
    {{"MIDI", DR_OUT, DT_MIDI_STREAM, nullptr, nullptr, kHostFlag}},
};

const vx::Identity kIdentity = {
    "PZT Zodod2EDAR", "PZT Zodod2EDAR",
    "PZT Float To MIDI - v1.0.3\n\n"
    "Converts floats to a MIDI message. All float values are internally truncated to be "
    "handled as integers.\n\n"
    "'Trigger MIDI from' selects which pin causes the MIDI message to send, upon it's "
    "change.\n\n"
    "All messages will be constrained to be legal messages, if possible, or dropped if "
    "unclear what was intended. For example, for either Data pin, only the lower 7 bits will "
    "be output. For 'Channel', a legal channel number (1..16) must be used for all except "
    "system events. The system will default to channel 1 otherwise. For system messages, the "
    "value will be set to 0, regardless of input. For 'Status', the 8th bit MUST be set, or "
    "the message will be dropped. Valid choices for Status are 128 (Note Off), 144 (Note On), "
    "160 (Aftertouch), 176 (Control Change), 192 (Program Change), 208 (Channel Pressure), "
    "224 (Pitch Wheel), and 240 through 255 inclusive (System Messages).\n\n"
    "'Float Combined' inputs a float with all 3 bytes of the MIDI message combined, in the "
    "form 0x00d2d1sc, where d2 = data byte 2, d1 = data byte 1, s = status, and c = "
    "channel.\n\n"
    "This module is NOT capable of outputting SysEx messages.\n\n"
    "Parameter changes reflect in the output immediately.",
    VX_SDK_VERSION_2230};

class Module : public vx::SleepFirstModule<Variables> {
public:
    Module(VXHostCallback host, int32_t host_data)
        : vx::SleepFirstModule<Variables>(host, host_data, kPins) {}

    void OnPinStatusChange(VXPin* pin) override {
        const int32_t t = pin->GetIndex();
        if (t != m_variables.trigger_from) return;
        if (t == TRIGGER && !m_variables.trigger) return;
        if (t < TRIGGER || t > DATA2) return;
        const Parts parts = t == COMBINED ? FromCombined() : FromSeparate();
        const int32_t word = PackedMessage(parts);
        if (word == 0) return;  // not a legal status: dropped
        if (VXPin* out = GetPin(MIDI)) out->TransmitMidi(SampleClock(), word);
    }

private:
    Parts FromSeparate() const {
        return Parts{FloatToInt(m_variables.status), FloatToInt(m_variables.channel),
                     FloatToInt(m_variables.data1), FloatToInt(m_variables.data2)};
    }

    // The combined value's bytes; with a status nibble below 0x80 it holds
    // no message and the separate inputs are used.
    Parts FromCombined() const {
        const int32_t c = FloatToInt(m_variables.combined);
        const int32_t s = c & 0xF0;
        if (s < 0x80) return FromSeparate();
        Parts p{s, (c & 0x0F) + 1, (c / 256) & 0xFF, (c / 65536) & 0xFF};
        if (s == 0xF0) {
            p.status = c & 0xFF;  // the whole system status byte
            p.channel = 0;
        }
        return p;
    }
};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
