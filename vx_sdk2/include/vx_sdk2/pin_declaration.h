// One declared pin as a module lists it in its pin table, and the one way a
// module's GetPinProperties writes it into the host's record.
#pragma once

#include <cstdint>

#include "vx_sdk2/vx_records.h"

namespace vx {

struct PinDeclaration {
    const char* name;
    int32_t direction;
    int32_t datatype;
    const char* default_value = nullptr;  // volts for audio pins, an item value for choices
    const char* extra = nullptr;          // choice list, range text or file extension
    int32_t flags = 0;
};

// Writes the declaration and the pin's variable (null for none) into the
// record. The list field is written only by pins that have one; every other
// field stays as the caller passed it.
inline void DeclarePin(const PinDeclaration& pin, void* variable, VXPinProperties* properties) {
    properties->variable = variable;
    properties->direction = pin.direction;
    properties->datatype = pin.datatype;
    properties->name = pin.name;
    properties->default_value = pin.default_value;
    if (pin.extra != nullptr) properties->extra = pin.extra;
    properties->flags = pin.flags;
}

}  // namespace vx
