// How values_to_midi turns its float inputs into a MIDI message: the
// float-to-int rule and the checks that make a message legal. Plain
// functions, no framework types, so that each can be tested alone.
#pragma once

#include <cstdint>

#include "vx_sdk2/float_to_int.h"

namespace midi_values {

// The floor of x, except that a value less than 0.00000009 below an integer
// gives that integer: x - 0.49999991059303284 in double, rounded to the
// nearest integer (halves to even). NaN gives 0; infinities and values
// beyond the 32-bit range saturate.
inline int32_t FloatToInt(float x) {
    return vx::RoundToInt32(static_cast<double>(x) - 0.49999991059303284);
}

inline bool LegalStatus(int32_t status) {
    if (status >= 0xF0 && status <= 0xFF) return true;
    return status >= 0x80 && status <= 0xE0 && (status & 0x0F) == 0;
}

// The message parts before their ranges are checked. channel is a channel
// number 1-16, or 0 for a system message from the combined value.
struct Parts {
    int32_t status;
    int32_t channel;
    int32_t data1;
    int32_t data2;
};

// The packed word of a legal message, or 0 when the status is not legal.
inline int32_t PackedMessage(const Parts& p) {
    if (!LegalStatus(p.status)) return 0;
    int32_t nibble = 0;
    if (p.status < 0xF0) nibble = ((p.channel < 1 ? 1 : p.channel) - 1) & 0x0F;
    return p.status + nibble + (p.data1 & 0x7F) * 256 + (p.data2 & 0x7F) * 65536;
}

}  // namespace midi_values
