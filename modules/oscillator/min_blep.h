// The minimum-phase band-limited unit step that the step generators add at
// each jump of their naive waveform: 32 samples after the step at 64 points
// per sample, then a row of 64 zeros.
#pragma once

#include <cstdint>

namespace osc {

constexpr int32_t kMinBlepPerSample = 64;
constexpr int32_t kMinBlepSamples = 32;
constexpr int32_t kMinBlepSize = (kMinBlepSamples + 1) * kMinBlepPerSample;  // 2112

// The table: constant data, computed at build time by min_blep_gen.
const float* MinBlepTable();

}  // namespace osc
