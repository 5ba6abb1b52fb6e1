// Flushing denormal numbers to zero around a module's process call: sets
// MXCSR's flush-to-zero (bit 15) and denormals-are-zero (bit 6) bits for the
// scope's life and then restores the caller's MXCSR word exactly, every other
// bit (rounding mode, exception masks, sticky flags) as it was.
#pragma once

#include <cstdint>

namespace vxhost {

constexpr uint32_t kMxcsrFlushToZero = 0x8000;
constexpr uint32_t kMxcsrDenormalsAreZero = 0x0040;

inline uint32_t ReadMxcsr() {
    uint32_t word;
    __asm__ __volatile__("stmxcsr %0" : "=m"(word));
    return word;
}

inline void WriteMxcsr(uint32_t word) { __asm__ __volatile__("ldmxcsr %0" : : "m"(word)); }

class DenormalFlush {
public:
    explicit DenormalFlush(bool on) : m_on(on) {
        if (!m_on) return;
        m_saved = ReadMxcsr();
        WriteMxcsr(m_saved | kMxcsrFlushToZero | kMxcsrDenormalsAreZero);
    }
    ~DenormalFlush() {
        if (m_on) WriteMxcsr(m_saved);
    }
    DenormalFlush(const DenormalFlush&) = delete;
    DenormalFlush& operator=(const DenormalFlush&) = delete;

private:
    bool m_on;
    uint32_t m_saved = 0;
};

}  // namespace vxhost
