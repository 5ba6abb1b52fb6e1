// The framework's float-to-integer conversions: every input has a defined
// result, and the rounding does not follow the caller's rounding mode.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vx_sdk2/float_to_int.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Case {
    double x;
    int32_t truncated;
    int32_t rounded;  // nearest, halves to even
};

// Hand-computed: halves go to the even neighbour, fractions toward zero when
// truncating, and everything beyond the int32 range stops at its limit.
const Case kCases[] = {
    {0.0, 0, 0},           {-0.0, 0, 0},          {0.5, 0, 0},
    {1.5, 1, 2},           {2.5, 2, 2},           {-0.5, 0, 0},
    {-1.5, -1, -2},        {-2.5, -2, -2},        {2.4999999, 2, 2},
    {-2.7, -2, -3},        {1e-300, 0, 0},        {-1e-300, 0, 0},
    {2147483646.5, 2147483646, 2147483646},       {2147483647.0, kMax, kMax},
    {2147483647.5, kMax, kMax},                   {1e30, kMax, kMax},
    {-2147483648.0, kMin, kMin},                  {-2147483648.5, kMin, kMin},
    {-2147483647.5, -2147483647, kMin},           {-1e30, kMin, kMin},
    {kInf, kMax, kMax},    {-kInf, kMin, kMin},
};

void ExpectTable() {
    for (const Case& c : kCases) {
        EXPECT_EQ(vx::TruncateToInt32(c.x), c.truncated) << c.x;
        EXPECT_EQ(vx::RoundToInt32(c.x), c.rounded) << c.x;
    }
}

TEST(FloatToInt, TableOfCases) { ExpectTable(); }

TEST(FloatToInt, SameResultsUnderEveryRoundingMode) {
    const int saved = std::fegetround();
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        ExpectTable();
    }
    std::fesetround(saved);
}

// Toward zero to 64 bits; NaN and everything outside (-2^63, 2^63), both
// ends themselves included, give the named value (0 unless named): a
// caller that keeps the low bits has no saturated value to use.
TEST(FloatToInt, TruncateToInt64) {
    const double two63 = 9223372036854775808.0;
    const double below = std::nextafter(two63, 0.0);  // 2^63 - 1024
    const struct {
        double x;
        int64_t truncated;  // when in range
        bool in_range;
    } cases[] = {
        {1.9, 1, true},
        {-1.9, -1, true},
        {-0.5, 0, true},
        {4294967296.5, 4294967296, true},
        {below, 9223372036854774784, true},
        {-below, -9223372036854774784, true},
        {two63, 0, false},
        {-two63, 0, false},
        {1e300, 0, false},
        {std::numeric_limits<double>::infinity(), 0, false},
        {-std::numeric_limits<double>::infinity(), 0, false},
        {kNan, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vx::TruncateToInt64(c.x), c.in_range ? c.truncated : 0) << c.x;
        EXPECT_EQ(vx::TruncateToInt64(c.x, -7), c.in_range ? c.truncated : -7) << c.x;
    }
}

TEST(FloatToInt, NanGivesTheNamedValue) {
    EXPECT_EQ(vx::TruncateToInt32(kNan), 0);
    EXPECT_EQ(vx::RoundToInt32(kNan), 0);
    EXPECT_EQ(vx::TruncateToInt32(kNan, kMin), kMin);
    EXPECT_EQ(vx::RoundToInt32(-kNan, 7), 7);
    EXPECT_FALSE(vx::FitsInt32(kNan));
    EXPECT_TRUE(vx::FitsInt32(-2147483648.9));
    EXPECT_FALSE(vx::FitsInt32(2147483648.0));
}

}  // namespace
