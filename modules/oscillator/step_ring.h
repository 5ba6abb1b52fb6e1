// The step generators' ring of pending residuals: each jump of their naive
// waveform adds, to the next 31 frames, what separates the jump from a
// minimum-phase band-limited step placed at the jump's sub-sample instant.
// Framework-free, so that its exact arithmetic is checked alone.
#pragma once

#include <cstdint>

#include "min_blep.h"
#include "osc_math.h"

namespace osc {

struct StepRing {
    static constexpr int32_t kSize = 32;  // a power of two: positions wrap by a mask
    static constexpr int32_t kSpan = 31;  // frames a residual reaches

    float ring[kSize] = {};
    int32_t index = 0;  // ring position of the current frame
    int32_t count = 0;  // pending entries from index on

    // Adds the residual of a drop by height (a rise when negative) that
    // happened t frames before the current frame. Entries past the pending
    // ones are stale and overwritten. t is held to [0, 1] (NaN to 0): every
    // jump lies within the frame before, and so every read stays inside the
    // step table.
    void InsertStep(float height, float t) {
        if (!(t >= 0.0f)) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
        const float position = t * 64.0f;  // exact
        // Lower rounding of the position (an odd whole position reads the
        // entry before it), and its fraction after truncation.
        const int32_t j = LowerRound(position);
        const float g = position - static_cast<float>(static_cast<int32_t>(position));
        const float* const table = MinBlepTable();
        for (int32_t k = 0; k < kSpan; ++k) {
            const int32_t q = (index + k) & (kSize - 1);  // index + k is never negative
            const float a = table[j + 64 * k];
            const float e = a + g * (table[j + 64 * k + 1] - a);
            const float r = height * (1.0f - e);
            ring[q] = k < count ? ring[q] + r : r;
        }
        count = kSpan;
    }

    // The residual for the current frame (0 when none is pending); moves on
    // to the next frame only when one was.
    float Take() {
        if (count <= 0) return 0.0f;
        const float r = ring[index];
        count -= 1;
        index = (index + 1) & (kSize - 1);
        return r;
    }

};

}  // namespace osc
