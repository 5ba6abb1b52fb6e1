#include "converter_text.h"

#include <cstdio>
#include <cstdlib>

namespace converters {

int32_t TextToInt(const std::string& text) {
    // long is 32 bits here; strtol stops a value beyond its range at the limit.
    const long value = std::strtol(text.c_str(), nullptr, 0);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string IntToText(int32_t value) { return std::to_string(value); }

double TextToFloat(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::string FloatToText(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", static_cast<double>(value));
    return buffer;
}

std::string BoolToText(uint8_t value) { return value == 1 ? "TRUE" : "FALSE"; }

}  // namespace converters
