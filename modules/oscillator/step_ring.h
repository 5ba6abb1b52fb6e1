// The step generators' ring of pending residuals: each jump of their naive
// waveform adds, to the next 31 frames, what separates the jump from a
// minimum-phase band-limited step placed at the jump's sub-sample instant.
// Framework-free, so that its exact arithmetic is checked alone.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "min_blep.h"
#include "osc_math.h"

namespace osc {

// The step table by position within a frame: column j holds the entries j,
// j + 64, ..., j + 64 x 31, one per frame after the step, and then the same
// 32 again, so that the entries for the ring's slots from any ring position
// on lie in a row and load four frames at a time. Columns 0 to 65 cover
// every position (0 to 64) and its right neighbour; the 32nd entry lies past
// the 31 frames a residual reaches and is computed but never used.
inline const float* MinBlepColumn(int32_t j) {
    struct Columns {
        alignas(16) float at[kMinBlepPerSample + 2][64];
    };
    static const Columns columns = [] {
        Columns c;
        const float* const table = MinBlepTable();
        for (int32_t column = 0; column < kMinBlepPerSample + 2; ++column) {
            for (int32_t k = 0; k < 64; ++k) {
                c.at[column][k] = table[column + kMinBlepPerSample * (k & 31)];
            }
        }
        return c;
    }();
    return columns.at[j];
}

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
    // step table. Kept out of line: it runs only at a jump, and inlined into
    // the generators' frame loops it would crowd their registers.
    __attribute__((noinline)) void InsertStep(float height, float t) {
        if (!(t >= 0.0f)) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
        const float position = t * 64.0f;  // exact, in [0, 64]
        // Lower rounding of the position: for a value that is not negative
        // the truncation is the floor, one lower at an odd whole position
        // (which thus reads the entry before it). The fraction is taken
        // after truncation.
        const int32_t whole = static_cast<int32_t>(position);
        const float g = position - static_cast<float>(whole);
        const int32_t j = g == 0.0f && (whole & 1) != 0 ? whole - 1 : whole;
        // The residuals of the 31 frames, four at a time in ring slot order:
        // slot s receives entry k = (s - index) mod 32, which the doubled
        // columns hold at 32 - index + s. The packed products and sums
        // round as the scalar ones, a + g (b - a) and height (1 - e). Each
        // is added to a pending entry or written over a stale one; with
        // none pending (a step more than 31 frames after the last) all are
        // written over. The slot before the position (k = 31) is no entry
        // and keeps its value.
        const float* const a = MinBlepColumn(j) + kSize - index;
        const float* const b = MinBlepColumn(j + 1) + kSize - index;
        const __m128 fraction = _mm_set1_ps(g);
        const __m128 scale = _mm_set1_ps(height);
        const auto residual_at = [a, b, fraction, scale](int32_t s) {
            const __m128 as = _mm_loadu_ps(a + s);
            const __m128 e =
                _mm_add_ps(as, _mm_mul_ps(fraction, _mm_sub_ps(_mm_loadu_ps(b + s), as)));
            return _mm_mul_ps(scale, _mm_sub_ps(_mm_set1_ps(1.0f), e));
        };
        const int32_t pending = count < kSpan ? count : kSpan;
        const int32_t before = (index + kSpan) & (kSize - 1);
        const float kept = ring[before];
        if (pending <= 0) {
            for (int32_t s = 0; s < kSize; s += 4) _mm_storeu_ps(ring + s, residual_at(s));
        } else {
            const __m128i ring_position = _mm_set1_epi32(index);
            const __m128i pending_entries = _mm_set1_epi32(pending);
            const __m128i entry_mask = _mm_set1_epi32(kSize - 1);
            __m128i slot = _mm_setr_epi32(0, 1, 2, 3);
            for (int32_t s = 0; s < kSize; s += 4) {
                const __m128 residual = residual_at(s);
                const __m128i entry = _mm_and_si128(_mm_sub_epi32(slot, ring_position), entry_mask);
                const __m128 add = _mm_castsi128_ps(_mm_cmpgt_epi32(pending_entries, entry));
                const __m128 sum = _mm_add_ps(_mm_loadu_ps(ring + s), residual);
                _mm_storeu_ps(ring + s,
                              _mm_or_ps(_mm_and_ps(add, sum), _mm_andnot_ps(add, residual)));
                slot = _mm_add_epi32(slot, _mm_set1_epi32(4));
            }
        }
        ring[before] = kept;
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
