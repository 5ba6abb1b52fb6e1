// The host's sample buffers carry guard bytes on both sides: a write one
// sample past either end is seen by GuardsIntact. (Sanitizer builds poison
// the guards instead, and report such a write where it happens, so there the
// guards are not written here.)
#include "host_test_util.h"

using namespace vxhost;
using namespace hosttest;

TEST(BufferGuard, AWritePastEitherEndIsSeen) {
#if VX_GUARDS_POISONED
    GTEST_SKIP() << "guards are poisoned in sanitizer builds";
#else
    for (int32_t end : {-1, 64}) {
        Host host;
        host.AddInstance(FixturePath(), "a");
        host.RunBlock();
        HostPin& out = host.GetInstance("a").Pin(2);  // "Out"
        ASSERT_EQ(out.own_buffer.size(), 64u);
        EXPECT_TRUE(GuardsIntact(out.own_buffer));
        float* samples = out.own_buffer.data();
        const float saved = samples[end];
        samples[end] = 1.0f;
        EXPECT_FALSE(GuardsIntact(out.own_buffer)) << "sample " << end;
        samples[end] = saved;
        EXPECT_TRUE(GuardsIntact(out.own_buffer));
    }
#endif
}
