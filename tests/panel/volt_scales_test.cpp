// The volt scales that panel_pitch_volts and panel_time_volts convert by, on
// their own against theory: 1 volt per octave with 440 Hz at 5 V, 1 volt per
// doubling of a time, round trips, and the single-precision constants.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "panel_harness.h"
#include "volt_scales.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(VoltScales, OneVoltPerOctaveFromTheory) {
    // MIDI note n is 440 * 2^((n - 69) / 12) Hz and 5 + (n - 69) / 12 volts.
    for (int note = 0; note <= 127; ++note) {
        const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        const double volts = 5.0 + (note - 69) / 12.0;
        EXPECT_NEAR(panel::HzToVoltsPerOctave(float(hz)), volts, 6e-7 * std::fabs(volts) + 2e-7)
            << "note " << note;
        EXPECT_NEAR(panel::VoltsPerOctaveToHz(float(volts)), hz, 6e-7 * hz) << "note " << note;
    }
    EXPECT_EQ(panel::HzToVoltsPerOctave(440.0f), 5.0f);
    EXPECT_EQ(panel::VoltsPerOctaveToHz(5.0f), 440.0f);
}

TEST(VoltScales, DoublingAddsOneVoltAndRoundTripsHold) {
    for (double hz = 8.0; hz < 20000.0; hz *= 1.37) {
        const float h = float(hz);
        EXPECT_NEAR(panel::HzToVoltsPerOctave(2.0f * h) - panel::HzToVoltsPerOctave(h), 1.0, 1e-6)
            << hz;
        EXPECT_NEAR(panel::VoltsPerOctaveToHz(panel::HzToVoltsPerOctave(h)), h, 6e-7 * h) << hz;
        EXPECT_NEAR(panel::VoltsPerKhzToHz(panel::HzToVoltsPerKhz(h)), h, 6e-7 * h) << hz;
    }
    for (double ms = 0.05; ms < 60000.0; ms *= 1.41) {
        const float m = float(ms);
        EXPECT_NEAR(panel::MsToVolts(2.0f * m) - panel::MsToVolts(m), 1.0, 1e-6) << ms;
        EXPECT_NEAR(panel::VoltsToMs(panel::MsToVolts(m)), m, 6e-7 * m) << ms;
    }
}

TEST(VoltScales, SinglePrecisionConstantsAndTheFloor) {
    struct Case {
        const char* why;
        float got, expected;
    } cases[] = {
        // ln 440 and 1/ln 2 rounded to single precision shift 220 Hz below 4 V.
        {"220 Hz", panel::HzToVoltsPerOctave(220.0f), 3.9999998f},
        {"110 Hz", panel::HzToVoltsPerOctave(110.0f), 3.0f},
        {"0 Hz", panel::HzToVoltsPerOctave(0.0f), -10.0f},
        {"-1 Hz", panel::HzToVoltsPerOctave(-1.0f), -10.0f},
        {"NaN Hz", panel::HzToVoltsPerOctave(kNaN), -10.0f},
        {"-10 V is 440 * 2^-15 Hz", panel::VoltsPerOctaveToHz(-10.0f), 0.013427734375f},
        {"1000 Hz per kHz", panel::HzToVoltsPerKhz(1000.0f), 1.0f},
        {"1000 ms", panel::MsToVolts(1000.0f), 6.666666f},
        {"500 ms", panel::MsToVolts(500.0f), 5.666666f},
        {"0 ms", panel::MsToVolts(0.0f), -10.0f},
        {"-10 V is 1000 * 2^-16.666666 ms", panel::VoltsToMs(-10.0f), 0.0096124392f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vxtest::FloatBits(c.got), vxtest::FloatBits(c.expected)) << c.why;
    EXPECT_EQ(vxtest::FloatBits(6.666666f), 0x40D55554u);
}

}  // namespace
