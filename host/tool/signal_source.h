// The built-in test signals a patch can feed into an audio input ("saw" and
// "noise"), so that a patch needs no sound file. Samples carry 1.0 = 10 V.
#pragma once

#include <cstdint>

#include "patch_file.h"
#include "vx_host/host.h"

namespace vxtool {

// A rising saw from -volts to +volts, hz cycles per second, starting at
// -volts on clock 0. The phase is taken from the clock in double, so it does
// not drift over long renders.
class SawSignal {
public:
    SawSignal(double hz, double volts, double sample_rate);
    void Fill(uint32_t clock, float* buffer, int32_t frames) const;

private:
    double m_cycles_per_sample;
    double m_level;  // in samples (volts / 10)
};

// White noise, uniform in [-volts, +volts), the same for the same seed on
// every machine (splitmix64, not a standard-library distribution, whose
// results differ between libraries).
class NoiseSignal {
public:
    NoiseSignal(uint64_t seed, double volts);
    void Fill(float* buffer, int32_t frames);

private:
    uint64_t m_state;
    double m_level;  // in samples (volts / 10)
};

// The callback that feeds an input from a "saw" or "noise" source.
vxhost::Host::InputCallback MakeSignal(const InputSource& source, double sample_rate);

}  // namespace vxtool
