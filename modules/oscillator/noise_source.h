// The oscillator's noise: a 32-bit linear congruential generator shared by
// both noise waveforms, and the band-pass filter of BPF Noise (the audio-EQ
// cookbook's band-pass with constant skirt gain, its bandwidth in octaves).
// Framework-free, so that its exact arithmetic is checked alone.
#pragma once

#include <cmath>
#include <cstdint>

namespace osc {

constexpr uint32_t kNoiseSeed = 22222;

// Advances the seed and returns a sample in (-0.5, 0.5] in steps of 2^-16.
inline float NextNoise(uint32_t& seed) {
    seed = seed * 196314165u + 907633515u;
    return 0.5f - static_cast<float>(seed >> 16) * (1.0f / 65536.0f);
}

struct BandPass {
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;  // divided by a0
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;          // history

    // Coefficients for centre f0 (Hz) and bandwidth (octaves) at rate. The
    // centre is kept inside (0, 0.49 rate): at 0 and at Nyquist the
    // bandwidth term omega / sin(omega) has no value.
    void Tune(float f0, float rate, float bandwidth) {
        const float low = 1e-3f, high = 0.49f * rate;
        if (!(f0 >= low)) f0 = low;  // NaN too
        if (f0 > high) f0 = high;
        const float omega = f0 * 6.2831855f / rate;
        const float sn = static_cast<float>(std::sin(static_cast<double>(omega)));
        const float cs = static_cast<float>(std::cos(static_cast<double>(omega)));
        const float alpha = static_cast<float>(
            sn * std::sinh(0.34657359027997264 * bandwidth * omega / sn));
        const float a0 = 1.0f + alpha;
        b0 = (sn / 2.0f) / a0;
        b1 = 0.0f;
        b2 = -(sn / 2.0f) / a0;
        a1 = -2.0f * cs / a0;
        a2 = (1.0f - alpha) / a0;
    }

    // One sample through the filter. A history that is no longer finite
    // (an overflow) starts again from silence instead of staying NaN.
    float Step(float n) {
        float y = b0 * n + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        if (!std::isfinite(y)) {
            x1 = x2 = y1 = y2 = 0.0f;
            y = b0 * n;
        }
        x2 = x1;
        x1 = n;
        y2 = y1;
        y1 = y;
        return y;
    }
};

}  // namespace osc
