// Text conversions of the converter family: numbers and bools to and from
// the 8-bit texts that list items and text pins carry.
#pragma once

#include <cstdint>
#include <string>

namespace converters {

// strtol with base 0: leading blanks skipped, an optional sign, "0x"/"0X"
// for hexadecimal, a leading "0" for octal, else decimal; stops at the first
// character that does not fit; 0 when there is no digit. A value beyond the
// 32-bit range stops at its limit.
int32_t TextToInt(const std::string& text);
std::string IntToText(int32_t value);
// strtod.
double TextToFloat(const std::string& text);
// At most 10 significant digits.
std::string FloatToText(float value);
// "TRUE" when the byte is exactly 1, else "FALSE".
std::string BoolToText(uint8_t value);

}  // namespace converters
