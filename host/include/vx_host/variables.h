// A module's variables: the host writes an input's value into the variable
// the module declared for it, and reads an output's when it reports.
#pragma once

#include "vx_host/pin.h"

namespace vxhost {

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

}  // namespace vxhost
