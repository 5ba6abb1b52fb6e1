// A pin table of the older interface: the framework's rows (vx::PinRow), one
// per pin with its variable beside it, declared the way that interface's
// modules answer a pin question. They write the variable, direction, data
// type and name only; default, list and flags are left as the host passed
// them, so rows of this interface give none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vx_sdk2/pin_table.h"

namespace legacy {

// Writes the variable, direction, data type and name of the pin into the
// record, and nothing else.
inline void DeclarePin(const vx::PinDeclaration& pin, void* variable,
                       VXPinProperties* properties) {
    properties->variable = variable;
    properties->direction = pin.direction;
    properties->datatype = pin.datatype;
    properties->name = pin.name;
}

// Declares row index of a table with the variable it names inside
// variables; false for an index outside the table.
template <class V, std::size_t N>
bool DeclarePinRow(const vx::PinRow<V> (&rows)[N], int32_t index, V& variables,
                   VXPinProperties* properties) {
    if (index < 0 || index >= int32_t(N)) return false;
    legacy::DeclarePin(rows[index].pin, rows[index].variable.In(variables), properties);
    return true;
}

}  // namespace legacy
