// The two ladder chains stepped side by side against Chain::Step run on each
// chain alone: every stage value, state and mode output bit for bit (NaN as
// NaN), for
// each lane with its own history, over ordinary signals, saturating ones,
// values at the float range's ends, NaN and infinities, with and without
// denormals flushed.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ladder_math.h"
#include "ladder_pair.h"
#include "noise.h"
#include "vx_host/denormal_flush.h"

namespace {

// The bits of a float, every NaN as one: which of two NaN operands an
// operation passes on depends on the order of its operands, and a compiler
// may swap the operands of a scalar sum or product, so a NaN's sign and
// payload are not fixed by the arithmetic.
uint32_t Bits(float v) {
    if (std::isnan(v)) return 0x7FC00000u;
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The two lanes of a packed pair of doubles that hold floats.
float Low(__m128d v) { return float(_mm_cvtsd_f64(v)); }
float High(__m128d v) { return float(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v))); }
float Low(__m128 v) { return _mm_cvtss_f32(v); }
float High(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1)); }

// Runs left and right inputs through a pair and through two lone chains and
// expects every value equal bit for bit, sample by sample.
void ExpectPairMatchesChains(const std::vector<float>& left_in,
                             const std::vector<float>& right_in, float g, float r,
                             const ladder::Chain& left_start, const ladder::Chain& right_start) {
    ladder::Chain left = left_start;
    ladder::Chain right = right_start;
    ladder::ChainPair pair;
    pair.Load(left, right);
    for (size_t i = 0; i < left_in.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        const float xl = left_in[i];
        const float xr = right_in[i];
        const __m128d x = _mm_set_pd(double(xr), double(xl));
        const ladder::StagesPair o = pair.Step(x, g, r);
        const ladder::Stages ol = left.Step(xl, g, r);
        const ladder::Stages orr = right.Step(xr, g, r);
        const struct {
            const char* name;
            __m128d pair;
            float left, right;
        } values[] = {
            {"u", o.u, ol.u, orr.u},         {"y0", o.y0, ol.y0, orr.y0},
            {"y1", o.y1, ol.y1, orr.y1},     {"y2", o.y2, ol.y2, orr.y2},
            {"y3", o.y3, ol.y3, orr.y3},     {"s0", pair.s[0], left.s[0], right.s[0]},
            {"s1", pair.s[1], left.s[1], right.s[1]}, {"s2", pair.s[2], left.s[2], right.s[2]},
            {"s3", pair.s[3], left.s[3], right.s[3]}, {"prev", pair.prev, left.prev, right.prev},
        };
        for (const auto& v : values) {
            EXPECT_EQ(Bits(Low(v.pair)), Bits(v.left)) << v.name << " left " << v.left;
            EXPECT_EQ(Bits(High(v.pair)), Bits(v.right)) << v.name << " right " << v.right;
        }
        for (int16_t mode = ladder::LP6; mode <= ladder::PEAK; ++mode) {
            const __m128 y = ladder::StereoOutputPair(mode, x, r, o, pair);
            EXPECT_EQ(Bits(Low(y)), Bits(ladder::StereoOutput(mode, xl, r, ol, left)))
                << "mode " << mode;
            EXPECT_EQ(Bits(High(y)), Bits(ladder::StereoOutput(mode, xr, r, orr, right)))
                << "mode " << mode;
        }
        if (::testing::Test::HasFailure()) return;  // one sample's report is enough
    }

    // Stored back, the pair gives the chains' states.
    ladder::Chain stored_left, stored_right;
    pair.Store(stored_left, stored_right);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Bits(stored_left.s[k]), Bits(left.s[k]));
        EXPECT_EQ(Bits(stored_right.s[k]), Bits(right.s[k]));
    }
    EXPECT_EQ(Bits(stored_left.prev), Bits(left.prev));
    EXPECT_EQ(Bits(stored_right.prev), Bits(right.prev));
}

std::vector<float> Scaled(std::vector<float> v, float k) {
    for (float& x : v) x *= k;
    return v;
}

ladder::Chain At(float s0, float s1, float s2, float s3, float prev) {
    ladder::Chain c;
    c.s[0] = s0;
    c.s[1] = s1;
    c.s[2] = s2;
    c.s[3] = s3;
    c.prev = prev;
    return c;
}

TEST(LadderPair, EachLaneStepsAsItsChainAlone) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float big = std::numeric_limits<float>::max();
    const std::vector<float> a = vxtest::Noise(300, 5);
    const std::vector<float> b = vxtest::Noise(300, 6);
    const ladder::Chain rest;
    const struct {
        const char* name;
        std::vector<float> left, right;
        float g, r;
        ladder::Chain left_start, right_start;
    } cases[] = {
        {"noise, 440 Hz, r 2.1", a, b, 0.0314f, 2.1f, rest, rest},
        {"noise, wide open, self-oscillating", a, b, 1255.7656f, 4.2f, rest, rest},
        {"loud noise: stages saturate", Scaled(a, 1000.0f), Scaled(b, 30.0f), 0.5f, 4.2f,
         rest, rest},
        {"closed (g = 0)", a, b, 0.0f, 0.0f, At(0.5f, -0.25f, 0.125f, 1.0f, 0.3f), rest},
        {"quiet: products near the float range's bottom", Scaled(a, 1e-19f),
         Scaled(b, 1e-30f), 0.2f, 1.0f, At(tiny, -tiny, 1e-38f, -1e-39f, 0.0f), rest},
        {"states near the float range's top", a, b, 0.3f, 3.0f,
         At(1e19f, -3e18f, 2e19f, big, 0.0f), At(-big, big, 1e30f, -1e20f, big)},
        {"infinite and NaN inputs", {inf, 0.0f, -inf, 0.5f, nan, 0.25f},
         {nan, inf, 0.0f, -inf, 0.1f, 1.0f}, 0.1f, 1.0f, rest, rest},
        {"infinite and NaN states", a, b, 0.1f, 2.0f, At(inf, 0.0f, -inf, 0.0f, 0.0f),
         At(0.0f, nan, 0.0f, -0.0f, -inf)},
    };
    for (bool flush : {false, true}) {
        // The host may run modules with denormals flushed to zero (inputs
        // and results alike).
        const vxhost::DenormalFlush scope(flush);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (flush ? ", denormals flushed" : ""));
            ExpectPairMatchesChains(c.left, c.right, c.g, c.r, c.left_start, c.right_start);
        }
    }
}

}  // namespace
