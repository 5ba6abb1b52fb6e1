// Pin values: reading a user's text or number into a pin's value, the value a
// pin's default text gives, a value as text, and the names of types and
// directions. (Module variables: variables.h; texts from a module:
// module_text.h.)
#pragma once

#include <string>

#include "vx_host/error.h"
#include "vx_host/module_text.h"
#include "vx_host/pin.h"
#include "vx_host/variables.h"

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

// Reads a value with read(); a HostError it throws is thrown again with
// place in front ("value a.Gain: pin 'Gain': ...").
template <class Read>
PinValue ValueAt(const std::string& place, Read&& read) {
    try {
        return read();
    } catch (const HostError& e) {
        throw HostError(place + ": " + e.what());
    }
}

}  // namespace vxhost
