// The conversions of panel_pitch_volts and panel_time_volts between a
// frequency or a time and a voltage, free of framework types so that their
// exact arithmetic can be tested alone.
//
// The constants are single-precision values and stay so on purpose: stored
// patches hold the voltages they give, so 220 Hz comes out as 3.9999998 V,
// not 4 V. Each conversion evaluates in double and rounds its result to
// single precision once, at the end.
#pragma once

#include <cmath>

namespace panel {

// ln 440 and 1/ln 2, each rounded to single precision (6.0867748 and
// 1.4426950).
inline const float kLn440 = static_cast<float>(std::log(440.0));
inline const float kInvLn2 = static_cast<float>(1.0 / std::log(2.0));
// The voltage of a frequency or time of 0 or below.
constexpr float kFloorVolts = -10.0f;
// 0.001 as single precision (0.0010000000475).
constexpr float kMilli = 0.001f;
// 1000 ms gives this voltage: 6.666666 as single precision (0x40D55554), one
// unit in the last place below the single-precision 20/3.
constexpr float kTimeOffsetVolts = 6.666666f;

// 1 volt per octave, 440 Hz at 5 volts.
inline float HzToVoltsPerOctave(float hz) {
    if (!(hz > 0.0f)) return kFloorVolts;
    return static_cast<float>((std::log(double(hz)) - double(kLn440)) * double(kInvLn2) + 5.0);
}
inline float VoltsPerOctaveToHz(float volts) {
    return static_cast<float>(std::pow(2.0, double(volts) - 5.0) * 440.0);
}

// 1 volt per kHz.
inline float HzToVoltsPerKhz(float hz) { return static_cast<float>(double(hz) * double(kMilli)); }
inline float VoltsPerKhzToHz(float volts) { return static_cast<float>(double(volts) * 1000.0); }

// Milliseconds on a logarithmic scale: 1000 ms at 6.666666 V, one volt per
// doubling.
inline float MsToVolts(float ms) {
    if (!(ms > 0.0f)) return kFloorVolts;
    return static_cast<float>(std::log(double(ms) * double(kMilli)) * double(kInvLn2) +
                              double(kTimeOffsetVolts));
}
inline float VoltsToMs(float volts) {
    return static_cast<float>(std::pow(2.0, double(volts) - double(kTimeOffsetVolts)) * 1000.0);
}

}  // namespace panel
