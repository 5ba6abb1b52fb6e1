// The tempo clock's arithmetic without framework types: the phase factor,
// the per-call increment and cycle count, and the 32-bit phase accumulator
// that turns them into the clock square and the impulse, sample by sample.
#pragma once

#include <cstdint>

#include "vx_sdk2/float_to_int.h"
#include "vx_sdk2/volts.h"

namespace clock_phase {

// Phase increment per sample for an input of 1.0 (10 volts): 2^32 / rate
// per hertz, a sixtieth of that per beat per minute (mode 1). In double from
// single-precision constants, rounded to float.
inline float PhaseFactor(float sample_rate, int16_t mode) {
    return static_cast<float>(
        vx::VoltsFromSample(static_cast<double>(4294967296.0f) / static_cast<double>(sample_rate)) /
        (59.0 * static_cast<double>(mode) + 1.0));
}

// The low 32 bits of a 64-bit integer: a negative value wraps modulo 2^32.
inline uint32_t Low32(int64_t x) { return static_cast<uint32_t>(static_cast<uint64_t>(x)); }

// How far the phase moves per sample, and which way.
struct Increment {
    uint32_t step = 0;       // added to the phase, modulo 2^32
    bool backward = false;   // a negative frequency: the phase runs down
};

// The "Freq" sample times the phase factor (exact in double), truncated
// toward zero; a NaN or a product beyond the 64-bit range gives 0. A negative
// frequency keeps its low 32 bits, so the phase runs backwards.
inline Increment IncrementFor(float freq, float phase_factor) {
    const int64_t whole =
        vx::TruncateToInt64(static_cast<double>(freq) * static_cast<double>(phase_factor));
    Increment inc;
    inc.step = Low32(whole);
    inc.backward = whole < 0;
    return inc;
}

// Cycles between impulses from a "Cycles" sample: volts rounded half up
// (toward zero after adding 0.5), so 16 volts give 16. A negative count is
// taken as a very large unsigned one; NaN and counts beyond the 64-bit range
// give 0.
inline uint32_t CyclesFor(float cycles) {
    return Low32(vx::TruncateToInt64(vx::VoltsFromSample(static_cast<double>(cycles)) + 0.5));
}

constexpr uint32_t kHalfCycle = 0x80000000u;
constexpr float kHigh = 0.5f;  // 5 volts
constexpr float kLow = -0.5f;

struct Accumulator {
    uint32_t phase = 0;
    uint32_t cycle_count = 0;  // cycles since the last impulse

    // Phase 0, and a count that makes the next sample fire: that sample
    // counts as the start of a cycle (2^32 - 1 is at least every count), and
    // even a phase that stands still fires unless the count is 2^32 - 1.
    void Restart() {
        phase = 0;
        cycle_count = 0xFFFFFFFEu;
    }

    // One sample: counts a cycle when the last step crossed the cycle's
    // start in the direction the phase moves (landing on 0 included), then
    // writes the clock level and the impulse.
    void Step(const Increment& inc, uint32_t cycles, float& clock, float& impulse) {
        // Forward, the last step wrapped when the phase is now below the
        // step. Backward it wrapped when the phase is now 0 or above
        // 2^32 - |step|, which is the step word itself.
        const bool wrapped = inc.backward ? phase - 1u >= inc.step : phase < inc.step;
        if (wrapped) ++cycle_count;
        clock = phase < kHalfCycle ? kHigh : kLow;
        if (cycle_count >= cycles) {
            impulse = kHigh;
            cycle_count = 0;
        } else {
            impulse = 0.0f;
        }
        phase += inc.step;
    }
};

}  // namespace clock_phase
