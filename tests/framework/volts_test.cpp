// The sample scale (volts.h): 1.0 in a sample is 10 V. Each conversion is one
// correctly rounded operation with 10, and its near twins (a product with
// 0.1 for the quotient, a quotient by 0.1 for the product) differ from it in
// the last bit for about a third of all values. The oracles do not divide or
// multiply by 10 the way the header does: decimal literals (the compiler
// turns "0.3" into the double nearest 3/10), the exact residual of a
// candidate that fma computes (the correctly rounded result has a residual no
// larger than either neighbour's), and exact products in a wider type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "vx_sdk2/volts.h"

namespace {

// Whether r is the double nearest to the exact value x * m (m = 10) or,
// with quotient set, x / m: its residual against x is no larger than that of
// the doubles on either side (ties to even left aside: no row is one).
bool NearestOf(double r, double x, bool quotient) {
    // fma gives each residual with one rounding of an exact value, which
    // keeps the order of their magnitudes.
    const auto residual = [&](double c) {
        return quotient ? std::fabs(std::fma(c, 10.0, -x)) : std::fabs(std::fma(x, 10.0, -c));
    };
    const double below = std::nextafter(r, -std::numeric_limits<double>::infinity());
    const double above = std::nextafter(r, std::numeric_limits<double>::infinity());
    return residual(r) <= residual(below) && residual(r) <= residual(above);
}

// Doubles of every size a patch gives (2^-20 to 2^21, both signs), drawn
// with all 53 bits of their significand random (mt19937_64 gives the same
// sequence everywhere).
double RandomDouble(std::mt19937_64& random) {
    const double m = 1.0 + double(random() >> 11) / 9007199254740992.0;
    const int exponent = static_cast<int>(random() % 41) - 20;
    return (random() % 2 != 0 ? -1.0 : 1.0) * std::ldexp(m, exponent);
}

// Volts held exactly in binary and the double nearest to a tenth of them,
// which is how the compiler reads the decimal text; in each row the product
// with 0.1 misses (checked below), so only a correctly rounded quotient
// passes.
struct VoltsRow {
    double volts;
    double sample;
};
const VoltsRow kVoltsRows[] = {
    {3.0, 0.3}, {-3.0, -0.3}, {6.0, 0.6}, {7.0, 0.7}, {-7.0, -0.7}, {1.5, 0.15}, {0.75, 0.075},
};

TEST(Volts, SampleFromVoltsIsTheNearestToATenth) {
    for (const VoltsRow& row : kVoltsRows) {
        EXPECT_NE(row.volts * 0.1, row.sample) << row.volts << ": a row the product would pass";
        EXPECT_EQ(vx::SampleFromVolts(row.volts), row.sample) << row.volts;
    }
    std::mt19937_64 random(31);
    int twin_misses = 0;
    for (int i = 0; i < 100000; ++i) {
        const double v = RandomDouble(random);
        ASSERT_TRUE(NearestOf(vx::SampleFromVolts(v), v, true)) << v;
        if (!NearestOf(v * 0.1, v, true)) ++twin_misses;
    }
    // The search reaches values where the product with 0.1 is not the
    // nearest (about a third of them).
    EXPECT_GT(twin_misses, 10000);
}

// Samples as the compiler reads their decimal text and the volts ten times
// that text names: the double read is within a hair of the decimal, and ten
// times it rounds to the volts (the residual oracle agrees, checked below).
// In each row the quotient by 0.1 misses.
struct SampleRow {
    double sample;
    double volts;
};
const SampleRow kSampleRows[] = {
    {0.3, 3.0}, {-0.3, -3.0}, {0.6, 6.0}, {0.7, 7.0}, {0.15, 1.5}, {0.35, 3.5},
};

TEST(Volts, VoltsFromADoubleSampleIsTheNearestToTenTimesIt) {
    for (const SampleRow& row : kSampleRows) {
        EXPECT_NE(row.sample / 0.1, row.volts) << row.sample << ": a row the quotient would pass";
        EXPECT_TRUE(NearestOf(row.volts, row.sample, false)) << row.sample;
        EXPECT_EQ(vx::VoltsFromSample(row.sample), row.volts) << row.sample;
    }
    std::mt19937_64 random(32);
    int twin_misses = 0;
    for (int i = 0; i < 100000; ++i) {
        const double s = RandomDouble(random);
        ASSERT_TRUE(NearestOf(vx::VoltsFromSample(s), s, false)) << s;
        if (!NearestOf(s / 0.1, s, false)) ++twin_misses;
    }
    EXPECT_GT(twin_misses, 10000);
}

TEST(Volts, VoltsFromAFloatSampleIsRoundedOnceToFloat) {
    // Ten times a float is exact in double (24 + 4 significant bits): the
    // float nearest to it is the one correctly rounded product.
    std::mt19937_64 random(33);
    int twin_misses = 0;
    for (int i = 0; i < 100000; ++i) {
        const float s = static_cast<float>(RandomDouble(random));
        const float exact_rounded = static_cast<float>(double(s) * 10.0);
        const float v = vx::VoltsFromSample(s);
        ASSERT_EQ(v, exact_rounded) << s;
        if (s / 0.1f != exact_rounded) ++twin_misses;
    }
    EXPECT_GT(twin_misses, 1000);
    // The float overload stays in float; the double one keeps every bit:
    // 0.1f is 0.100000001490116..., ten times it 1.00000001490116...
    EXPECT_EQ(vx::VoltsFromSample(0.1f), 1.0f);
    EXPECT_EQ(vx::VoltsFromSample(double(0.1f)), 1.0000000149011612);
    // Beyond the float range: infinity in float, a finite double.
    const float big = std::numeric_limits<float>::max();
    EXPECT_EQ(vx::VoltsFromSample(big), std::numeric_limits<float>::infinity());
    EXPECT_EQ(vx::VoltsFromSample(double(big)), double(big) * 10.0);
}

TEST(Volts, SpecialValuesPassThrough) {
    const double inf = std::numeric_limits<double>::infinity();
    const float finf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(vx::SampleFromVolts(std::nan(""))));
    EXPECT_TRUE(std::isnan(vx::VoltsFromSample(std::nan(""))));
    EXPECT_TRUE(std::isnan(vx::VoltsFromSample(std::nanf(""))));
    EXPECT_EQ(vx::SampleFromVolts(-inf), -inf);
    EXPECT_EQ(vx::VoltsFromSample(inf), inf);
    EXPECT_EQ(vx::VoltsFromSample(-finf), -finf);
    EXPECT_TRUE(std::signbit(vx::SampleFromVolts(-0.0)));
    EXPECT_TRUE(std::signbit(vx::VoltsFromSample(-0.0)));
    EXPECT_TRUE(std::signbit(vx::VoltsFromSample(-0.0f)));
    // The smallest denormal sample is a tenth of a denormal too small: 0.
    EXPECT_EQ(vx::SampleFromVolts(std::numeric_limits<double>::denorm_min()), 0.0);
}

TEST(Volts, EveryFloatSampleComesBackFromItsVolts) {
    // Ten times a float is exact in double, and so is the tenth of that
    // product: the round trip returns the sample, bit for bit (a scale other
    // than 10 either way breaks it).
    std::mt19937_64 random(34);
    for (int i = 0; i < 100000; ++i) {
        const double s = static_cast<float>(RandomDouble(random));
        ASSERT_EQ(vx::SampleFromVolts(vx::VoltsFromSample(s)), s) << s;
    }
    for (float s : {0.5f, -1.0f, 0.1f, 1e-30f, std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::denorm_min()})
        EXPECT_EQ(vx::SampleFromVolts(vx::VoltsFromSample(double(s))), double(s)) << s;
}

}  // namespace
