// The table generators' free-running frames, free of framework types:
// where a run of frames with nothing to do but read and advance ends, and
// those frames, four at a time in packed registers for the waveforms whose
// value is one row read. The packed conversions, products and sums round
// exactly as the scalar ones of WaveValue and CyclesFromPhase do.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "osc_math.h"
#include "wave_shapes.h"
#include "wave_tables.h"

namespace osc {

// The rows of the note at row offset `row`, and the sine.
inline FrameRows RowsAt(const WaveTables& t, int32_t row) {
    return {t.saw + row, t.triangle + row, t.vintage_saw + row, t.parabola + row, t.sine};
}

// The first frame from `from` on (at most count) at which the pitch
// step or the soft-sync step of a table generator has work: a Pitch
// sample other than last (NaN never equals it) or a Soft Sync sample
// above 0 after one at or below 0. soft_sync[from - 1] must exist. Eight
// frames at a time, then four near the work: the packed comparisons decide
// as the scalar ones do.
inline int32_t TableSteadyEnd(const float* pitch, const float* soft_sync, int32_t from,
                              int32_t count, float last) {
    const __m128 same_pitch = _mm_set1_ps(last);
    const __m128 zero = _mm_setzero_ps();
    // Lanes of frames j .. j + 3 with neither step's work.
    const auto quiet = [&](int32_t j) {
        const __m128 same = _mm_cmpeq_ps(_mm_loadu_ps(pitch + j), same_pitch);
        const __m128 s = _mm_loadu_ps(soft_sync + j);
        const __m128 before = _mm_loadu_ps(soft_sync + j - 1);
        const __m128 rise = _mm_and_ps(_mm_cmpgt_ps(s, zero), _mm_cmple_ps(before, zero));
        return _mm_andnot_ps(rise, same);
    };
    // Most runs have the last Pitch sample throughout and no Soft Sync
    // sample above 0: one pass that never leaves early tells.
    if (count - from >= 8) {
        __m128 busy = zero;
        const auto mark = [&](int32_t j) {
            const __m128 moved = _mm_cmpneq_ps(_mm_loadu_ps(pitch + j), same_pitch);
            const __m128 high = _mm_cmpgt_ps(_mm_loadu_ps(soft_sync + j), zero);
            busy = _mm_or_ps(busy, _mm_or_ps(moved, high));
        };
        int32_t j = from;
        for (; j + 8 <= count; j += 8) {
            mark(j);
            mark(j + 4);
        }
        if (j < count) {
            mark(count - 8);
            mark(count - 4);
        }
        if (_mm_movemask_ps(busy) == 0) return count;
    }
    int32_t j = from;
    for (; j + 4 <= count; j += 4) {
        const int32_t work = _mm_movemask_ps(quiet(j)) ^ 0xF;
        if (work != 0) return j + __builtin_ctz(static_cast<uint32_t>(work));
    }
    for (; j < count; ++j) {
        if (!(pitch[j] == last) || (soft_sync[j] > 0.0f && soft_sync[j - 1] <= 0.0f)) break;
    }
    return j;
}

// The waveforms whose value is one row read, and that read's sign.
constexpr bool SingleRead(Wave w) {
    return w == Wave::Sine || w == Wave::Sawtooth || w == Wave::Ramp || w == Wave::Triangle ||
           w == Wave::VintageSaw || w == Wave::Parabola;
}
template <Wave W>
const float* SingleRow(const FrameRows& r) {
    return W == Wave::Sine         ? r.sine
           : W == Wave::Triangle   ? r.triangle
           : W == Wave::VintageSaw ? r.vintage_saw
           : W == Wave::Parabola   ? r.parabola
                                   : r.saw;
}

// The samples at[k] and at[k] + 1 of a row for four frames: the first
// samples of the pairs in the low half, the second in the high half.
inline void GatherPairs(const float* row, const int32_t* at, __m128& firsts01, __m128& firsts23) {
    const auto pair = [row](int32_t i) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)));
    };
    firsts01 = _mm_unpacklo_ps(pair(at[0]), pair(at[1]));  // a0 a1 b0 b1
    firsts23 = _mm_unpacklo_ps(pair(at[2]), pair(at[3]));  // a2 a3 b2 b3
}

// a + (b - a) x f in double for two frames, a and b the low and high
// halves of ab.
inline __m128d Interpolate(__m128 ab, __m128d f) {
    const __m128d a = _mm_cvtps_pd(ab);
    const __m128d b = _mm_cvtps_pd(_mm_movehl_ps(ab, ab));
    return _mm_add_pd(a, _mm_mul_pd(_mm_sub_pd(b, a), f));
}

// Whether the sample past a row's last one holds the bits of its first:
// then the pair at the last index is the wrapped pair, read as one. It
// is so for every row whose next row starts with the same sample (the
// saw's rows all start at 0) and for the last row (WaveTables).
inline bool LastPairReadsAsOne(const float* row) {
    uint32_t past, first;
    std::memcpy(&past, row + kRowSize, sizeof past);
    std::memcpy(&first, row, sizeof first);
    return past == first;
}

// Groups of four frames from j on of a single-read table waveform
// while four remain before end; returns the frame after them and
// advances p. The packed conversions, products and sums round exactly
// as the scalar ones of WaveValue and CyclesFromPhase do. Unless
// kPairsRead, a group in which a frame reads the row's last sample (its
// neighbour is the row's first) takes the scalar read.
template <Wave W, bool kPairsRead>
int32_t TableSteadyGroups(const FrameRows& rows, uint32_t& p, uint32_t step,
                          const float* pulse_width, float* output, float* sync_out, int32_t j,
                          int32_t end) {
    const float* const row = SingleRow<W>(rows);
    const __m128i phase_mask = _mm_set1_epi32(static_cast<int32_t>(kPhaseMask));
    const __m128i fraction_mask = _mm_set1_epi32(0x1FFFFF);
    const __m128i one_index = _mm_set1_epi32(1 << 21);
    const __m128i four_steps = _mm_set1_epi32(static_cast<int32_t>(4u * step));
    const __m128 to_cycles = _mm_set1_ps(1.0f / 2147483648.0f);
    const __m128i exponent_31 = _mm_set1_epi32(0x41E00000);  // high word of 2^31
    const __m128d two_31 = _mm_set1_pd(2147483648.0);
    // Rounding to float is symmetric, so the sign can follow it.
    const bool negated = W == Wave::Sawtooth || W == Wave::VintageSaw;
    const __m128 sign = negated ? _mm_set1_ps(-0.0f) : _mm_setzero_ps();
    __m128i q = _mm_and_si128(
        _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(p)),
                      _mm_setr_epi32(0, static_cast<int32_t>(step), static_cast<int32_t>(2u * step),
                                     static_cast<int32_t>(3u * step))),
        phase_mask);
    for (; j + 4 <= end; j += 4) {
        _mm_storeu_ps(sync_out + j, _mm_mul_ps(_mm_cvtepi32_ps(q), to_cycles));
        // At the last index, the phase plus one index step reaches 2^31.
        if (!kPairsRead && _mm_movemask_ps(_mm_castsi128_ps(_mm_add_epi32(q, one_index))) != 0) {
            uint32_t pk = static_cast<uint32_t>(_mm_cvtsi128_si32(q));
            for (int32_t k = 0; k < 4; ++k) {
                output[j + k] = Single(WaveValue<W>(rows, pk, 0, 0.0f, pulse_width[j + k]));
                pk = (pk + step) & kPhaseMask;
            }
        } else {
            alignas(16) int32_t at[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_srli_epi32(q, 21));
            __m128 ab01, ab23;
            GatherPairs(row, at, ab01, ab23);
            // The 21 fraction bits as the low mantissa bits of 2^31:
            // 2^31 + fraction / 2^21, less 2^31 exactly.
            const __m128i fraction = _mm_and_si128(q, fraction_mask);
            const __m128d f01 =
                _mm_sub_pd(_mm_castsi128_pd(_mm_unpacklo_epi32(fraction, exponent_31)), two_31);
            const __m128d f23 =
                _mm_sub_pd(_mm_castsi128_pd(_mm_unpackhi_epi32(fraction, exponent_31)), two_31);
            const __m128 v = _mm_movelh_ps(_mm_cvtpd_ps(Interpolate(ab01, f01)),
                                           _mm_cvtpd_ps(Interpolate(ab23, f23)));
            _mm_storeu_ps(output + j, _mm_xor_ps(v, sign));
        }
        q = _mm_and_si128(_mm_add_epi32(q, four_steps), phase_mask);
    }
    p = static_cast<uint32_t>(_mm_cvtsi128_si32(q));
    return j;
}

// Frames from .. end - 1 of a free-running table generator with nothing
// to do but read and advance; returns the phase after them. The
// single-read waveforms take four frames at a time in packed registers.
template <Wave W>
int32_t RunTableSteady(const FrameRows& rows, int32_t phase, int32_t increment, uint32_t pw_offset,
                       float gain, const float* pulse_width, float* output, float* sync_out,
                       int32_t from, int32_t end) {
    uint32_t p = static_cast<uint32_t>(phase);
    const uint32_t step = static_cast<uint32_t>(increment);
    int32_t j = from;
    if (SingleRead(W) && end - j >= 4) {
        j = LastPairReadsAsOne(SingleRow<W>(rows))
                ? TableSteadyGroups<W, true>(rows, p, step, pulse_width, output, sync_out, j, end)
                : TableSteadyGroups<W, false>(rows, p, step, pulse_width, output, sync_out, j, end);
    }
    for (; j < end; ++j) {
        sync_out[j] = CyclesFromPhase(static_cast<int32_t>(p));
        output[j] = Single(WaveValue<W>(rows, p, pw_offset, gain, pulse_width[j]));
        p = (p + step) & kPhaseMask;
    }
    return static_cast<int32_t>(p);
}

}  // namespace osc
