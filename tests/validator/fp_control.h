// The processor's floating-point control settings as a caller sees them:
// MXCSR without its sticky exception flags (bits 0-5, which any arithmetic
// may raise) and the x87 control word. A module may change them while it
// computes but must hand them back as it found them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace validator {

struct FpControl {
    uint32_t mxcsr = 0;
    uint16_t x87 = 0;

    bool operator==(const FpControl& o) const { return mxcsr == o.mxcsr && x87 == o.x87; }
    bool operator!=(const FpControl& o) const { return !(*this == o); }
    std::string Text() const {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "MXCSR 0x%04X, x87 0x%04X", mxcsr, x87);
        return buffer;
    }
};

constexpr uint32_t kMxcsrStickyFlags = 0x3F;

inline FpControl ReadFpControl() {
    FpControl c;
    uint32_t mxcsr;
    uint16_t x87;
    __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
    __asm__ __volatile__("fnstcw %0" : "=m"(x87));
    c.mxcsr = mxcsr & ~kMxcsrStickyFlags;
    c.x87 = x87;
    return c;
}

}  // namespace validator
