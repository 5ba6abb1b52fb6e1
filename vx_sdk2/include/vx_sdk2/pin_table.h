// A module's pin table: one row per pin, in the order the host sees the pins,
// each row the pin's declaration (name, direction, datatype, default, list,
// flags) and the variable its value lands in. Name and variable sit in one
// row, so the two can never drift apart.
//
// The variables a module gives its pins are members of one plain struct of
// the module (its "pin variables"); the module holds one of them and answers
// GetPinProperties through DeclarePinRow:
//
//   struct Pins {
//       float* in = nullptr;
//       int32_t mode = 0;
//   };
//   const vx::PinRow<Pins> kPins[] = {
//       {{"in", DR_IN, DT_FSAMPLE, "0"}, &Pins::in},
//       {{"mode", DR_IN, DT_CHOICE, nullptr, "off, on"}, &Pins::mode},
//       {{"Label", DR_IN, DT_STRING}},  // a pin without a variable
//   };
//
//   bool GetPinProperties(int32_t index, VXPinProperties* p) override {
//       return vx::DeclarePinRow(kPins, index, m_pins, p);
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "vx_sdk2/pin_declaration.h"
#include "vx_sdk2/vx_records.h"

namespace vx {

// The pin variables of a module whose pins have none.
struct NoVariables {};

// Where a pin's value lives inside a module's pin-variable struct V: a byte
// offset taken from a pointer to a member of V, or none.
template <class V>
class PinVariable {
public:
    PinVariable() = default;
    PinVariable(std::nullptr_t) {}
    // A member of V, or of a base of V (pin variables that a shared base
    // class of several modules reads, kept in a base struct of V).
    template <class T, class B, class = std::enable_if_t<std::is_base_of<B, V>::value>>
    PinVariable(T B::*member) : m_offset(OffsetOf(static_cast<T V::*>(member))) {}
    // One element of an array member (a row of pins of one kind); an
    // index past the array's end names no variable.
    template <class T, std::size_t N>
    PinVariable(T (V::*array)[N], std::size_t element)
        : m_offset(element < N ? OffsetOf(array) + std::ptrdiff_t(element * sizeof(T)) : -1) {}

    // The member's address inside variables, or null for a pin without one.
    void* In(V& variables) const {
        if (m_offset < 0) return nullptr;
        return reinterpret_cast<char*>(&variables) + m_offset;
    }

private:
    template <class T>
    static std::ptrdiff_t OffsetOf(T V::*member) {
        static V probe{};
        return reinterpret_cast<const char*>(&(probe.*member)) -
               reinterpret_cast<const char*>(&probe);
    }

    std::ptrdiff_t m_offset = -1;
};

// One declared pin and where its value lives.
template <class V = NoVariables>
struct PinRow {
    PinDeclaration pin;
    PinVariable<V> variable = {};
};

// Declares row index of a table with the variable it names inside
// variables; false for an index outside the table.
template <class V>
bool DeclarePinRow(const PinRow<V>* rows, int32_t count, int32_t index, V& variables,
                   VXPinProperties* properties) {
    if (index < 0 || index >= count) return false;
    const PinRow<V>& row = rows[index];
    DeclarePin(row.pin, row.variable.In(variables), properties);
    return true;
}

template <class V, std::size_t N>
bool DeclarePinRow(const PinRow<V> (&rows)[N], int32_t index, V& variables,
                   VXPinProperties* properties) {
    return DeclarePinRow(rows, int32_t(N), index, variables, properties);
}

}  // namespace vx
