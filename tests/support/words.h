// 32-bit words as tests read and write them: a float's bit pattern and back
// (compared bit for bit, so that NaN and -0.0 count as values), and the
// words of a byte payload (reports, transcript payloads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vxtest {

inline uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float FloatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A float's bits as the signed word a command or a report carries.
inline int32_t FloatAsWord(float value) { return static_cast<int32_t>(FloatBits(value)); }

// Word i of bytes; 0 when bytes end before it.
inline int32_t WordAt(const std::vector<uint8_t>& bytes, size_t i) {
    int32_t word = 0;
    if (bytes.size() >= (i + 1) * 4) std::memcpy(&word, bytes.data() + i * 4, 4);
    return word;
}

// Word i of bytes read as a float; 0.0 when bytes end before it.
inline float FloatAt(const std::vector<uint8_t>& bytes, size_t i) {
    return FloatFromBits(static_cast<uint32_t>(WordAt(bytes, i)));
}

}  // namespace vxtest
