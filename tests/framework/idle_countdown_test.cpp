// The idle countdown and the saturating sample count: when a module asks to
// sleep, and that counts which run as long as the host keeps calling stop at
// their limits instead of overflowing.
#include "vx_sdk2/idle_countdown.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

int32_t g_sleeps = 0;

int32_t Host(void*, int32_t opcode, int32_t, int32_t, void*, float) {
    if (opcode == HM_SLEEP) ++g_sleeps;
    return 0;
}

TEST(IdleCountdown, AsksToSleepOnceTheCountIsUsedUpAndOnEveryCallAfter) {
    VXModule_base module(&Host, 0);
    g_sleeps = 0;
    int32_t countdown = 100;
    const struct {
        int32_t frames;
        int32_t left;
        int32_t sleeps;
    } calls[] = {{60, 40, 0}, {39, 1, 0}, {1, 0, 1}, {64, 0, 2}, {0, 0, 3}};
    for (const auto& c : calls) {
        vx::CountDownToSleep(module, countdown, c.frames);
        EXPECT_EQ(countdown, c.left);
        EXPECT_EQ(g_sleeps, c.sleeps);
    }
}

TEST(IdleCountdown, CallsWithoutFramesLeaveTheCountAsItIs) {
    VXModule_base module(&Host, 0);
    g_sleeps = 0;
    int32_t countdown = 100;
    for (int32_t frames : {0, -1, -64, INT32_MIN}) {
        vx::CountDownToSleep(module, countdown, frames);
        EXPECT_EQ(countdown, 100) << frames << " frames";
    }
    EXPECT_EQ(g_sleeps, 0);
    vx::CountDownToSleep(module, countdown, 100);
    EXPECT_EQ(countdown, 0);
    EXPECT_EQ(g_sleeps, 1);
}

TEST(IdleCountdown, CountUpStopsAtTheLargestInt) {
    const struct {
        int32_t from;
        int32_t to;
    } cases[] = {{0, 1}, {INT32_MAX - 1, INT32_MAX}, {INT32_MAX, INT32_MAX}};
    for (const auto& c : cases) {
        int32_t count = c.from;
        vx::CountUpSaturating(count);
        EXPECT_EQ(count, c.to) << "from " << c.from;
    }
}

}  // namespace
