// Pin values: reading a user's text or number into a pin's value, the value a
// pin's default text gives, and writing or reading a module's variable.
#pragma once

#include <string>

#include "vx_host/pin.h"

namespace vxhost {

// Reads text as a value for the pin: a number in volts for DT_FSAMPLE and
// DT_FLOAT32; an integer for DT_INT32; true/false/on/off/yes/no or a number
// for DT_BOOLEAN; an item text (exact, then ignoring case) or an item value
// for DT_CHOICE; the text itself for DT_STRING. Throws HostError naming the
// pin when the text does not fit; a MIDI pin has no value.
PinValue ParsePinValue(const PinInfo& pin, const std::string& text);
// A number for the pin (volts, item value, integer, 0/1); DT_STRING takes
// the number's text.
PinValue NumberPinValue(const PinInfo& pin, double number);
// The value the pin's default text gives (0 / empty when it has none or it
// does not read).
PinValue DefaultPinValue(const PinInfo& pin);
// The value as text (a choice as its item text where the list has one).
std::string FormatPinValue(const PinInfo& pin, const PinValue& value);
// The name of a DT_ code, a DR_ code.
std::string DataTypeName(int32_t datatype);
std::string DirectionName(int32_t direction);

// Audio samples carry volts / 10 (1.0 = 10 V).
inline double SampleFromVolts(double volts) { return volts / 10.0; }

// Writes the pin's current value into the module's variable, if it has one:
// DT_FSAMPLE the buffer address; DT_CHOICE 16 bits; DT_INT32 and DT_FLOAT32
// 32 bits; DT_BOOLEAN 8 bits; DT_STRING the address of the host-owned text.
void WriteVariable(HostPin& pin);
// Reads an output's variable into value (not DT_FSAMPLE/MIDI); false when
// there is nothing to read.
bool ReadVariable(const HostPin& pin, PinValue& value);
// Stores value as the pin's current value. The module sees it when
// WriteVariable runs (for DT_STRING the text its variable points at stays
// alive until then).
void StoreValue(HostPin& pin, const PinValue& value);
// A module's zero-terminated text, read up to kMaxModuleText bytes.
constexpr size_t kMaxModuleText = 65536;
std::string BoundedText(const void* text);

}  // namespace vxhost
