// DefaultFloatSetting: round to nearest inside its scope whatever the caller
// set, and the caller's setting (flags included) back when the scope ends.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>

#include "vx_sdk2/float_setting.h"

namespace {

// 1 + 2^-30 in float: 1 rounded to nearest, the next float up rounded up.
float OnePlusTiny() {
    volatile float one = 1.0f;
    volatile float tiny = 9.3132257e-10f;  // 2^-30
    return one + tiny;
}

constexpr uint32_t kRoundUp = 0x4000;
constexpr uint32_t kFlushToZero = 0x8000;
constexpr uint32_t kInexactFlag = 0x0020;

TEST(DefaultFloatSetting, RoundsToNearestInsideAndRestoresTheCallersWordExactly) {
    const uint32_t saved = _mm_getcsr();
    // A caller rounding up, flushing to zero, trapping nothing, with the
    // inexact flag already raised.
    const uint32_t caller = 0x1F80 | kRoundUp | kFlushToZero | kInexactFlag;
    _mm_setcsr(caller);
    EXPECT_GT(OnePlusTiny(), 1.0f);
    {
        const vx::DefaultFloatSetting fp;
        EXPECT_EQ(_mm_getcsr(), vx::DefaultFloatSetting::kDefault);
        EXPECT_EQ(OnePlusTiny(), 1.0f);
        {
            const vx::DefaultFloatSetting nested;
            EXPECT_EQ(OnePlusTiny(), 1.0f);
        }
        EXPECT_EQ(_mm_getcsr() & ~0x3Fu, vx::DefaultFloatSetting::kDefault);
    }
    const uint32_t after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(after, caller);
}

TEST(DefaultFloatSetting, FlagsRaisedInsideDoNotReachTheCaller) {
    const uint32_t saved = _mm_getcsr();
    _mm_setcsr(0x1F80);
    {
        const vx::DefaultFloatSetting fp;
        volatile float zero = 0.0f;
        volatile float r = 1.0f / zero;  // divide-by-zero, masked
        (void)r;
        EXPECT_NE(_mm_getcsr() & 0x3Fu, 0u);
    }
    const uint32_t after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(after, 0x1F80u);
}

}  // namespace
