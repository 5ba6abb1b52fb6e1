// HostConfig::flush_denormals: during process calls denormal numbers are
// flushed to zero (FTZ) and read as zero (DAZ); the caller's MXCSR comes
// back bit for bit afterwards, its rounding mode and sticky flags included.
// Off (the default), a module's arithmetic on denormals is its own.
#include "host_test_util.h"
#include "vx_host/denormal_flush.h"

using namespace vxhost;
using namespace hosttest;

namespace {

constexpr float kDenormal = 1e-39f;

// The fixture's Out = In * Gain (2.5) over one block of a denormal input.
float FirstOutput(bool flush) {
    HostConfig config;
    config.flush_denormals = flush;
    Host host(config);
    host.AddInstance(FixturePath(), "a");
    host.FeedInput("a", "In", std::vector<float>(64, kDenormal));
    host.RecordOutput("a", "Out");
    host.RunBlock();
    return host.Recorded("a", "Out").at(0);
}

}  // namespace

TEST(DenormalFlush, OffByDefaultSoModulesComputeOnDenormals) {
    EXPECT_FALSE(HostConfig().flush_denormals);
    EXPECT_EQ(FirstOutput(false), kDenormal * 2.5f);
    EXPECT_NE(FirstOutput(false), 0.0f);
}

TEST(DenormalFlush, OnADenormalInputReadsAsZero) { EXPECT_EQ(FirstOutput(true), 0.0f); }

TEST(DenormalFlush, TheCallersMxcsrComesBackExactly) {
    const uint32_t saved = ReadMxcsr();
    // Rounding up, and the precision and underflow flags already raised.
    const uint32_t caller = (saved & ~0x6000u) | 0x4000u | 0x0030u;
    WriteMxcsr(caller);
    FirstOutput(true);
    const uint32_t after = ReadMxcsr();
    WriteMxcsr(saved);
    EXPECT_EQ(after, caller);
}

TEST(DenormalFlush, ScopeSetsBothBitsAndRestores) {
    const uint32_t saved = ReadMxcsr();
    {
        DenormalFlush flush(true);
        EXPECT_EQ(ReadMxcsr() & (kMxcsrFlushToZero | kMxcsrDenormalsAreZero),
                  kMxcsrFlushToZero | kMxcsrDenormalsAreZero);
    }
    EXPECT_EQ(ReadMxcsr(), saved);
    {
        DenormalFlush none(false);
        EXPECT_EQ(ReadMxcsr(), saved);
    }
}
