// The scale of audio samples: 1.0 in a sample buffer is 10 volts.
//
// Each conversion keeps the rounding it has always had, because outputs are
// compared bit for bit: a float multiplied by 10 is rounded once to float; a
// double divided by 10 gives the correctly rounded quotient (not the same
// bits as a product with 0.1, which is not exactly representable).
#pragma once

namespace vx {

constexpr float kVoltsPerSample = 10.0f;

// Volts of a sample, rounded once to float.
inline float VoltsFromSample(float sample) { return sample * kVoltsPerSample; }
// Volts of a sample, in double.
inline double VoltsFromSample(double sample) { return sample * double(kVoltsPerSample); }
// The sample of a voltage: the correctly rounded quotient, in double.
inline double SampleFromVolts(double volts) { return volts / double(kVoltsPerSample); }

}  // namespace vx
