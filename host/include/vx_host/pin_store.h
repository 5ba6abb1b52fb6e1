// The panel side's pin store: what the host keeps of every panel pin (its
// 4-byte value, 8-bit text, UTF-16 list text and panel wires, in
// HostPin::panel) and the conversions between that and the host's PinValue.
// The 4-byte value is the panel's truth; HostPin::value follows it, so that
// the audio side, the tool and the tests read the same value.
#pragma once

#include <cstdint>
#include <string>

#include "vx_host/pin.h"

namespace vxhost {

// DT_FLOAT32 and DT_FSAMPLE: pins whose 4-byte word holds a float's bits.
bool IsFloatPin(const PinInfo& pin);
// The 4-byte word a value gives on the pin (see PanelPinState::word). A
// DT_STRING, MIDI or unknown pin has the word 0.
uint32_t PanelWord(const PinInfo& pin, const PinValue& value);
// The value a word stands for on the pin (DT_STRING: empty).
PinValue PanelWordValue(const PinInfo& pin, uint32_t word);
// The word HG_SET_VALUE stores: opt's bits for float pins, value for
// DT_INT32, value sign-extended from 16 bits for DT_CHOICE, value != 0 for
// DT_BOOLEAN; false when the pin takes no value that way (text, MIDI).
bool PanelWordFromRequest(const PinInfo& pin, int32_t value, float opt, uint32_t& word);
// Fills the panel state from the pin's current value and declaration: the
// word, the list text (the declaration's `extra` in UTF-16) and, for a
// DT_STRING pin, its text.
void InitPanelState(HostPin& pin);
// Stores word as the pin's value (and HostPin::value); false, storing
// nothing, when the bits are those already held.
bool StorePanelWord(HostPin& pin, uint32_t word);
// Replaces the pin's text (and, for DT_STRING, HostPin::value's text). The
// previous text's address is no longer valid afterwards.
void StorePanelText(HostPin& pin, const std::string& text);
// The pin's text, zero-terminated and host-owned (an empty text when none
// was set).
const char* PanelText(HostPin& pin);

// 8-bit text to UTF-16: UTF-8 sequences decode to their characters, any
// other byte stands for itself (as in Latin-1).
std::u16string ToUtf16(const std::string& text);

}  // namespace vxhost
