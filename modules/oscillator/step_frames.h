// The step generators' frames, free of framework types: the working state
// of a call (StepFrame), the phase advance with its wrap steps, the sync
// reset, and the frames of Saw minBLEP and Sqr minBlep between the frames
// where the pitch or sync step has work, with the scans that find those.
// WaveGenerator loads a StepFrame from its state, runs these on it and
// stores it back.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "frame_buffers.h"
#include "osc_math.h"
#include "step_ring.h"

namespace osc {

// Sqr minBlep's highest threshold (the single 0.97).
constexpr float kHighestThreshold = 0.97f;

// The step generators' working state during a call.
struct StepFrame {
    float phase;
    float increment;
    float frequency_hz;
    float last_master_phase;
    float last_pitch;
    bool pitch_valid;
    bool threshold_passed;
    StepRing steps;
};

// A fall of Sync Phase In is the master's wrap: the phase restarts where
// it would be s / (master's step) frames after it, and the drop of the
// old phase gets its step. A master step of 0 or less (a Sync Phase In
// outside [0, 1)) restarts at phase 0.
inline void StepSyncReset(StepFrame& f, float s) {
    if (f.last_master_phase > s) {
        const float delta = s + 1.0f - f.last_master_phase;
        const float c = delta > 0.0f ? s / delta : 0.0f;
        const float drop = f.phase;
        f.phase = c * f.increment;
        f.steps.InsertStep(drop, c);
    }
    f.last_master_phase = s;
}

// Advances the step phase; each wrap gets its step (and, for the
// square, ends the high part). A phase that is not finite restarts at
// 0; one of 64 cycles or more keeps only its fraction and one wrap, so
// the loop always ends.
inline void AdvanceStepPhase(StepFrame& f, float* level) {
    float phi = f.phase + f.increment;
    if (!std::isfinite(phi)) phi = 0.0f;
    if (phi >= 64.0f) phi = phi - std::floor(phi) + 1.0f;
    while (phi >= 1.0f) {
        f.phase = phi - 1.0f;
        f.steps.InsertStep(1.0f, f.phase / f.increment);
        if (level) {
            *level = 0.0f;
            f.threshold_passed = false;
        }
        phi = f.phase;
    }
    f.phase = phi;
}

// The first frame from `from` on (at most count) at which the pitch
// step or the sync reset of a step generator has work: a Pitch sample
// other than last (NaN never equals it) or a fall of Sync Phase In.
// sync_in[from - 1] must exist. Four frames at a time: the packed
// comparisons decide as the scalar ones do.
inline int32_t StepSteadyEnd(const float* pitch, const float* sync_in, int32_t from, int32_t count,
                             float last) {
    int32_t j = from;
    const __m128 same_pitch = _mm_set1_ps(last);
    for (; j + 4 <= count; j += 4) {
        const __m128 same = _mm_cmpeq_ps(_mm_loadu_ps(pitch + j), same_pitch);
        const __m128 fall = _mm_cmpgt_ps(_mm_loadu_ps(sync_in + j - 1), _mm_loadu_ps(sync_in + j));
        const int32_t work = _mm_movemask_ps(_mm_andnot_ps(fall, same)) ^ 0xF;
        if (work != 0) return j + __builtin_ctz(static_cast<uint32_t>(work));
    }
    for (; j < count; ++j) {
        if (!(pitch[j] == last) || sync_in[j - 1] > sync_in[j]) break;
    }
    return j;
}

// The advance of a frame: a new phase of magnitude below 1 (finite, and
// no wrap) is taken as it is; anything else goes the full way.
inline void Advance(StepFrame& f, float* level) {
    const float phi = f.phase + f.increment;
    if (std::fabs(phi) < 1.0f) {
        f.phase = phi;
    } else {
        AdvanceStepPhase(f, level);
    }
}

// One frame of the saw once the pitch and sync steps are done.
inline float SawFrame(StepFrame& f, double lowering) {
    const float value = f.phase + f.steps.Take();
    // Centred, and lowered by 0.07 x 32 x frequency / rate.
    const float out = Single(value - 0.5 - lowering);
    Advance(f, nullptr);
    return out;
}

// The steady loops below keep the phase in a local, and of the ring
// only the number of entries taken since its position and count were
// read, so that the stores to the outputs (which the compiler cannot
// tell apart from the state) do not make them round trips through
// memory. Both go back to the ring around every insertion, which goes
// the full way.
struct RingCursor {
    int32_t start;    // the ring's position when read
    int32_t pending;  // its pending count when read
    int32_t taken;    // entries taken since

    explicit RingCursor(const StepRing& steps)
        : start(steps.index), pending(steps.count), taken(0) {}
    // StepRing::Take.
    float Take(const StepRing& steps) {
        if (taken >= pending) return 0.0f;
        const float r = steps.ring[(start + taken) & (StepRing::kSize - 1)];
        taken += 1;
        return r;
    }
    void Store(StepRing& steps) const {
        steps.index = (start + taken) & (StepRing::kSize - 1);
        steps.count = pending - taken;
    }
};

// Frames from i on (before end) of the saw while no residual is pending,
// up to the first whose advance does not simply add (a wrap); returns
// that frame, left undone. The residual taken there would be 0, and
// phase + 0 differs from phase only as -0 from +0, which the centring
// subtraction maps to the same value.
inline int32_t SawPlain(float& phase, float increment, double lowering, float* output,
                        float* sync_out, int32_t i, int32_t end) {
    float p = phase;
    for (; i < end; ++i) {
        const float phi = p + increment;
        if (!(std::fabs(phi) < 1.0f)) break;
        sync_out[i] = p;
        output[i] = Single(p - 0.5 - lowering);
        p = phi;
    }
    phase = p;
    return i;
}

// Steady frames from .. end - 1 of the saw (SawFrame on locals). The
// frames with no residual pending, most of a cycle at low pitches, go
// through the plain loop above.
inline void SawSteady(StepFrame& f, double lowering, float* output, float* sync_out, int32_t from,
                      int32_t end) {
    float phase = f.phase;
    RingCursor ring(f.steps);
    const float increment = f.increment;
    for (int32_t i = from; i < end; ++i) {
        if (ring.taken >= ring.pending) {
            i = SawPlain(phase, increment, lowering, output, sync_out, i, end);
            if (i == end) break;
        }
        sync_out[i] = phase;
        const float value = phase + ring.Take(f.steps);
        output[i] = Single(value - 0.5 - lowering);
        const float phi = phase + increment;
        if (std::fabs(phi) < 1.0f) {
            phase = phi;
        } else {
            f.phase = phase;
            ring.Store(f.steps);
            AdvanceStepPhase(f, nullptr);
            phase = f.phase;
            ring = RingCursor(f.steps);
        }
    }
    f.phase = phase;
    ring.Store(f.steps);
}

// The square's high part starts above (1 + w) / 2 of a Pulse Width
// sample w, held to 0.97 (a NaN threshold stays NaN: never passed).
inline float SquareThreshold(float width) {
    const float threshold = Single((1.0 + width) * 0.5);
    return threshold > kHighestThreshold ? kHighestThreshold : threshold;
}

// One frame of the square once the pitch and sync steps are done: the
// threshold from this frame's Pulse Width, the rise, the advance, then
// the ring, so that the steps of this frame's advance reach it already.
inline float SquareFrame(StepFrame& f, float width) {
    const float threshold = SquareThreshold(width);
    float level = 0.0f;
    if (f.phase > threshold) {
        level = 1.0f;
        if (!f.threshold_passed) {
            f.steps.InsertStep(-1.0f, (f.phase - threshold) / f.increment);
            f.threshold_passed = true;
        }
    }
    Advance(f, &level);
    return Single((level + f.steps.Take()) - 0.5);
}

// Whether the Pulse Width samples from .. end - 1 all equal the first
// (and so give its threshold); a NaN sample equals none. Four frames at
// a time: the packed comparisons decide as the scalar ones do.
inline bool SameWidth(const float* pulse_width, int32_t from, int32_t end) {
    const float first = pulse_width[from];
    const __m128 same = _mm_set1_ps(first);
    int32_t j = from;
    for (; j + 4 <= end; j += 4) {
        if (_mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(pulse_width + j), same)) != 0xF) return false;
    }
    for (; j < end; ++j) {
        if (!(pulse_width[j] == first)) return false;
    }
    return true;
}

// Steady frames from .. end - 1 of the square (SquareFrame on locals);
// threshold(i) gives the threshold of frame i.
template <class Threshold>
void SquareFrames(StepFrame& f, Threshold threshold_at, float* output, float* sync_out,
                  int32_t from, int32_t end) {
    float phase = f.phase;
    RingCursor ring(f.steps);
    bool passed = f.threshold_passed;
    const float increment = f.increment;
    for (int32_t i = from; i < end; ++i) {
        sync_out[i] = phase;
        const float threshold = threshold_at(i);
        float level = 0.0f;
        if (phase > threshold) {
            level = 1.0f;
            if (!passed) {
                ring.Store(f.steps);
                f.steps.InsertStep(-1.0f, (phase - threshold) / increment);
                ring = RingCursor(f.steps);
                passed = true;
            }
        }
        const float phi = phase + increment;
        if (std::fabs(phi) < 1.0f) {
            phase = phi;
        } else {
            f.phase = phase;
            ring.Store(f.steps);
            f.threshold_passed = passed;
            AdvanceStepPhase(f, &level);
            phase = f.phase;
            ring = RingCursor(f.steps);
            passed = f.threshold_passed;
        }
        output[i] = Single((level + ring.Take(f.steps)) - 0.5);
    }
    f.phase = phase;
    ring.Store(f.steps);
    f.threshold_passed = passed;
}

// Steady frames from .. end - 1 of the square. A Pulse Width that
// stands still over them gives one threshold, formed once.
inline void SquareSteady(StepFrame& f, const float* pulse_width, float* output, float* sync_out,
                         int32_t from, int32_t end) {
    if (from >= end) return;
    if (SameWidth(pulse_width, from, end)) {
        const float threshold = SquareThreshold(pulse_width[from]);
        SquareFrames(
            f, [threshold](int32_t) { return threshold; }, output, sync_out, from, end);
    } else {
        SquareFrames(
            f, [pulse_width](int32_t i) { return SquareThreshold(pulse_width[i]); }, output,
            sync_out, from, end);
    }
}

// Steady frames of the square four at a time from i on (before end):
// frames with the last Pitch sample, no fall of Sync Phase In and the
// Pulse Width of frame i, so one threshold. Stops at the first frame
// with other inputs, one that rises (a phase above the threshold not
// yet passed) or one that does not simply add its increment (a wrap),
// or at the last frames that fill no group of four; returns that frame,
// left undone, with the master's phase of the frame before it.
//
// The phases are the same chain of scalar additions; the rest is
// packed: the level is phase > threshold, plus the ring's pending
// entries, read from a copy laid out from the ring's position on with
// zeros after them (level + 0 is the level), minus 0.5 in float, which
// rounds as the subtraction in double rounded to float does. A group
// with a frame that stops is written whole; the frames from that one on
// are written again.
//
// Runs only with an increment of 0 or more: then the phases never fall
// (adding 0 or more never lowers a float), so that a group has a rise
// when its last phase is above the threshold not yet passed, and a wrap
// when the phase after it is not below 1. A phase of -1 or less adds
// its increment in the full way too, and the frame before the groups
// always leaves a finite phase.
inline int32_t SquareGroups(StepFrame& f, const FrameBuffers& io, int32_t i, int32_t end) {
    float phase = f.phase;
    const float increment = f.increment;
    if (end - i < 4 || !(increment >= 0.0f)) return i;
    const float* const pitch = io.pitch;
    const float* const pulse_width = io.pulse_width;
    const float* const sync_in = io.sync_in;
    float* const output = io.output;
    float* const sync_out = io.sync_out;

    constexpr int32_t kSize = StepRing::kSize;
    const int32_t start = f.steps.index;
    const int32_t pending = f.steps.count > 0 ? f.steps.count : 0;
    // The ring twice over, so that the entries from any position on lie
    // in a row; then zeros from the last pending entry on, far enough
    // for the reads below (at most 32 + 4 entries from the position).
    alignas(16) float unrolled[2 * kSize + kSize + 4 + 4];
    for (int32_t k = 0; k < kSize; k += 4) {
        const __m128 v = _mm_loadu_ps(f.steps.ring + k);
        _mm_store_ps(unrolled + k, v);
        _mm_store_ps(unrolled + kSize + k, v);
    }
    float* const entries = unrolled + start;
    for (int32_t k = pending; k < pending + kSize + 4; k += 4) {
        _mm_storeu_ps(entries + k, _mm_setzero_ps());
    }

    const float width = pulse_width[i];
    const float threshold = SquareThreshold(width);
    // The threshold as a rise sees it: never passed again in this cycle.
    const float rise_above = f.threshold_passed ? INFINITY : threshold;
    const __m128 same_pitch = _mm_set1_ps(f.last_pitch);
    const __m128 same_width = _mm_set1_ps(width);
    const __m128 threshold4 = _mm_set1_ps(threshold);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    int32_t taken = 0;
    for (; i + 4 <= end; i += 4) {
        // The packed comparisons decide as the scalar ones do (a NaN
        // sample equals none).
        const __m128 fall = _mm_cmplt_ps(_mm_loadu_ps(sync_in + i), _mm_loadu_ps(sync_in + i - 1));
        const __m128 same = _mm_and_ps(_mm_cmpeq_ps(_mm_loadu_ps(pitch + i), same_pitch),
                                       _mm_cmpeq_ps(_mm_loadu_ps(pulse_width + i), same_width));
        const int32_t moved = _mm_movemask_ps(_mm_andnot_ps(fall, same)) ^ 0xF;
        const float p1 = phase + increment;
        const float p2 = p1 + increment;
        const float p3 = p2 + increment;
        const float p4 = p3 + increment;
        const __m128 phases = _mm_setr_ps(phase, p1, p2, p3);
        const __m128 above = _mm_cmpgt_ps(phases, threshold4);
        _mm_storeu_ps(sync_out + i, phases);
        const __m128 residual = _mm_loadu_ps(entries + (taken < kSize ? taken : kSize));
        const __m128 value = _mm_add_ps(_mm_and_ps(above, one), residual);
        _mm_storeu_ps(output + i, _mm_sub_ps(value, half));
        if (moved != 0 || !(p4 < 1.0f) || p3 > rise_above) {
            // The frames before the first that stops are done.
            const __m128 rises = _mm_cmpgt_ps(phases, _mm_set1_ps(rise_above));
            const __m128 next = _mm_setr_ps(p1, p2, p3, p4);
            const int32_t wraps = _mm_movemask_ps(_mm_cmplt_ps(next, one)) ^ 0xF;
            const int32_t stop = moved | _mm_movemask_ps(rises) | wraps;
            const int32_t done = __builtin_ctz(static_cast<uint32_t>(stop));
            phase = sync_out[i + done];
            taken += done;
            i += done;
            break;
        }
        phase = p4;
        taken += 4;
    }
    const int32_t used = taken < pending ? taken : pending;
    f.phase = phase;
    f.steps.index = (start + used) & (kSize - 1);
    f.steps.count -= used;
    f.last_master_phase = sync_in[i - 1];
    return i;
}

// Above 1 / 32 cycle per frame the square rises and wraps within every
// 32 frames or less, too often for the groups' set-up to pay.
constexpr float kGroupedIncrement = 1.0f / 32.0f;

}  // namespace osc
