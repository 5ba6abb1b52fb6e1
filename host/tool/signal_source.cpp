/*
 * Fills input blocks with test signals: the saw is computed from the clock alone, while the noise
 * ignores the clock and advances a stored state, so its samples depend on how many were drawn
 * before.
 */
#include "signal_source.h"

#include <cmath>

#include "vx_sdk2/volts.h"

namespace vxtool {

SawSignal::SawSignal(double hz, double volts, double sample_rate)
    : m_cycles_per_sample(hz / sample_rate), m_level(vx::SampleFromVolts(volts)) {}

void SawSignal::Fill(uint32_t clock, float* buffer, int32_t frames) const {
    for (int32_t i = 0; i < frames; ++i) {
        // The clock becomes a double before i is added, so the sum cannot wrap at 32 bits. At 100
        // Hz and 48000 samples per second, clock 600 gives 1.25 cycles, phase 0.25 and minus half
        // the level.
        const double cycles = (static_cast<double>(clock) + i) * m_cycles_per_sample;
        const double phase = cycles - std::floor(cycles);  // 0 up to just below 1
        buffer[i] = static_cast<float>(m_level * (2.0 * phase - 1.0));
    }
}

NoiseSignal::NoiseSignal(uint64_t seed, double volts) : m_state(seed), m_level(vx::SampleFromVolts(volts)) {}

void NoiseSignal::Fill(float* buffer, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        // splitmix64
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits as a double in [0, 1).
        const double u = static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
        buffer[i] = static_cast<float>(m_level * (2.0 * u - 1.0));
    }
}

vxhost::Host::InputCallback MakeSignal(const InputSource& source, double sample_rate) {
    if (source.kind == InputSource::Kind::Saw) {
        const SawSignal saw(source.hz, source.volts, sample_rate);
        return [saw](uint32_t clock, float* buffer, int32_t frames) {
            saw.Fill(clock, buffer, frames);
        };
    }
    NoiseSignal noise(source.seed, source.volts);
    // The lambda owns its generator, and mutable lets the state carry over from block to block.
    return [noise](uint32_t, float* buffer, int32_t frames) mutable {
        noise.Fill(buffer, frames);
    };
}

}  // namespace vxtool
