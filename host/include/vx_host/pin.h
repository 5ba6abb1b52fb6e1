// The host's table of one instance's pins. Three numberings meet here and are
// kept apart:
//   declaration_index  the index of MO_GET_PIN_PROPERTIES (for a repeated
//                      pin: the index of the declaration it repeats);
//   audio_index        the pin's position among the pins that receive a
//                      VXPin: declared pins less IO_UI_COMMUNICATION pins
//                      without IO_ALSO_DSP (every declared pin for a module
//                      reporting sdk_version 2150), then the repeated tail;
//                      -1 for a pin with no audio-side counterpart;
//   panel_index        every declared pin in declaration order, then the
//                      repeated tail, then the pins a panel side added with
//                      HG_ADD_PIN.
// The host's own table index (position in Instance::Pins()) is declared pins
// in declaration order, then the repeated tail, then the added pins; it
// equals panel_index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vx_host/guarded_buffer.h"
#include "vx_sdk2/vx_records.h"

namespace vxhost {

// A pin's value as the host keeps it. number: volts for DT_FSAMPLE and
// DT_FLOAT32, the item value for DT_CHOICE, the integer for DT_INT32, 0 or 1
// for DT_BOOLEAN. text: the text of a DT_STRING pin.
struct PinValue {
    double number = 0.0;
    std::string text;
};

struct PinInfo {
    int32_t declaration_index = -1;
    int32_t audio_index = -1;
    int32_t panel_index = -1;
    bool added = false;         // a pin the panel side added with HG_ADD_PIN
    int32_t repeat_number = 0;  // 1, 2, ... for pins the host added after an IO_REPEATING pin
    std::string name;           // repeated pins: "<name> 2", "<name> 3", ...
    int32_t direction = DR_IN;
    int32_t datatype = DT_CHOICE;
    int32_t flags = 0;
    bool has_default = false;
    std::string default_text;
    bool has_extra = false;
    std::string extra;  // enumeration list, range text or file extension
    void* variable = nullptr;  // the module's variable; null for repeated pins

    bool IsOutput() const { return direction == DR_OUT; }
    bool IsInput() const { return direction != DR_OUT; }  // DR_IN and DR_SETTING
    bool IsAudio() const { return datatype == DT_FSAMPLE; }
    bool IsMidi() const { return datatype == DT_MIDI_STREAM; }
    bool IsRepeated() const { return repeat_number > 0; }
    bool HasAudioSide() const { return audio_index >= 0; }
};

class Instance;

// A wire end as the patch keeps it.
struct PinRef {
    Instance* instance = nullptr;
    int32_t pin = -1;  // host table index
};

// What the panel side sees of a pin (pin_store.h keeps it up to date).
struct PanelPinState {
    // The 4-byte value of HG_GET_VALUE / HG_SET_VALUE: float bits for
    // DT_FLOAT32 and DT_FSAMPLE (volts), the integer for DT_INT32, the item
    // value sign-extended from 16 bits for DT_CHOICE, 0 or 1 for DT_BOOLEAN.
    uint32_t word = 0;
    // HG_GET_TEXT's text, host-owned and zero-terminated; its address stays
    // valid until the pin's next text is set (null: no text set yet).
    std::unique_ptr<std::string> text;
    // HG_GET_LIST_TEXT's text: the declaration's list, or the last
    // HG_SET_LIST_TEXT, in UTF-16.
    std::u16string list_text;
    // Panel wires: the pins of other instances this pin is wired to, either
    // way round; a value written on one end reaches every other end.
    std::vector<PinRef> links;
};

// The host's state of one pin.
struct HostPin {
    PinInfo info;
    PinValue value;  // inputs: what the host writes; outputs: last value read
    int32_t status = ST_STATIC;  // inputs: last status sent; outputs: last reported

    // DT_FSAMPLE: the host's own block buffer, and the buffer the module is
    // given (the own one, or for a wired input the source output's buffer).
    SampleBuffer own_buffer;  // with guard bytes on both sides (guarded_buffer.h)
    float* buffer = nullptr;

    // DT_STRING: the host-owned zero-terminated text the module's variable
    // points at (text->c_str()), replaced only when the variable is written.
    std::unique_ptr<std::string> text;

    // Wiring.
    std::vector<PinRef> sources;  // inputs: one (MIDI: any number)
    std::vector<PinRef> sinks;    // outputs
    bool fed = false;             // an input fed by FeedInput or a callback

    bool IsConnected() const { return !sources.empty() || !sinks.empty() || fed; }

    PanelPinState panel;
    bool IsPanelConnected() const { return !panel.links.empty(); }
};

}  // namespace vxhost
