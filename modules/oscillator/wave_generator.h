// The oscillator's running state and its per-frame steps, free of framework
// types: the Pitch cache, the table generators' 31-bit phase with its soft
// and hard sync, the step generators' phase in cycles with their sync reset
// and residual ring, and the noise. The module owns one WaveGenerator, hands
// it the call's pin buffers and the Freq Scale setting, and keeps the pins,
// its lifecycle flags and the choice of process function. The table
// generators' free-running frames are in table_steady.h.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "noise_source.h"
#include "osc_math.h"
#include "step_ring.h"
#include "table_steady.h"
#include "wave_shapes.h"
#include "wave_tables.h"

namespace osc {

// Sqr minBlep's highest threshold (the single 0.97).
constexpr float kHighestThreshold = 0.97f;

// The pin buffers of one call, from the call's first frame on.
struct FrameBuffers {
    const float* pitch;
    const float* pulse_width;
    const float* sync_in;
    const float* soft_sync;
    float* output;
    float* sync_out;
};

struct WaveGenerator {
    // ---- Fixed at open ------------------------------------------------------
    float rate = 44100.0f;    // the sample rate read at open
    float inv_rate = 0.0f;    // 1 / rate, in single precision
    float khz_factor = 0.0f;  // table increment of a Pitch sample of 1.0 on the 1 Volt/KHz scale

    // ---- Pitch cache: what follows from the Pitch sample last_pitch ---------
    float last_pitch = 0.0f;
    bool pitch_valid = false;

    // ---- Table generators ---------------------------------------------------
    int32_t wave_phase = 0;      // one cycle is 2^31
    int32_t wave_increment = 0;  // phase advance per frame
    int32_t wave_row = 0;        // row offset in the wave tables
    float last_soft_sync = 0.0f;
    float last_master_phase = 0.0f;  // Sync Phase In of the previous frame
    int32_t window_row = 0;          // row offset of the hard-sync window shape

    // ---- Step generators ----------------------------------------------------
    float blep_phase = 0.0f;      // phase in cycles
    float frequency_hz = 0.0f;
    float blep_increment = 0.0f;  // cycles per frame
    StepRing steps;               // pending step residuals
    bool threshold_passed = false;

    // ---- Noise --------------------------------------------------------------
    uint32_t noise_seed = kNoiseSeed;
    float bandwidth = 0.0f;  // band-pass width in octaves
    BandPass bpf;            // coefficients and history

    // Phase increments per pitch index at the rate (1 Volt/Octave): kept per
    // instance, so that an instance opened at another rate retunes no other.
    int32_t increments[kPitchTableSize] = {};

    // The state an open starts from, at the rate read there; the increments
    // are filled separately (ComputeRateTables), once the tables are loaded.
    void Open(float sample_rate) {
        rate = sample_rate;
        blep_phase = 0.0f;
        wave_phase = 0;
        last_pitch = 0.0f;
        inv_rate = 1.0f / rate;
        // The single-precision reciprocal multiplied out, stored as a float.
        khz_factor = Single(inv_rate * 10000.0 * kCycle);
        noise_seed = kNoiseSeed;
        bpf.x1 = bpf.x2 = bpf.y1 = bpf.y2 = 0.0f;
        frequency_hz = 0.0f;
        steps.index = 0;
        steps.count = 0;
        pitch_valid = false;
        window_row = 0;
    }

    // Restarts both phases at an Initial Phase sample p0.
    void ResetPhase(float p0) {
        wave_phase = PhaseWordFromCycles(p0);
        blep_phase = p0 > 0.0f ? p0 : 0.0f;
    }

    // A new process function starts: no master phase seen yet, the pitch
    // computed anew, both phases at p0.
    void Restart(float p0) {
        last_master_phase = 0.0f;
        pitch_valid = false;
        ResetPhase(p0);
    }

    // A change of waveform or scale: the next frame computes the pitch anew.
    void ForgetPitch() {
        last_pitch = 0.0f;
        pitch_valid = false;
    }

    // Whether the Pitch sample v needs the pitch computed (a NaN sample
    // never equals the last one); v becomes the last sample.
    bool NewPitch(float v) {
        if (v == last_pitch && pitch_valid) return false;
        last_pitch = v;
        pitch_valid = true;
        return true;
    }

    // ---- Table generators ---------------------------------------------------

    // Increment and row of the Pitch sample v on the scale.
    void TablePitch(float v, bool octave, int32_t& increment, int32_t& row) const {
        const WaveTables& t = Tables();
        float x;
        const int32_t index = PitchIndex(v, x);
        if (octave) {
            increment = OctaveIncrement(increments, index, x);
            row = t.note_row[index];
        } else {
            increment = KhzIncrement(v, khz_factor);
            row = t.khz_row[index];
        }
    }

    // The master wrapped since the last frame: the slave's phase restarts at
    // what it covered since the wrap, s / (master's step) frames back, and
    // the window shape follows the master's octave. A master step of 0 or
    // less (a Sync Phase In outside [0, 1)) restarts at 0 and keeps the shape.
    int32_t TableSyncReset(float s, float master_before, int32_t increment, int32_t& shape_row,
                           const WaveTables& t) const {
        const float delta = s + 1.0f - master_before;
        if (!(delta > 0.0f)) return 0;
        const float master_hz = rate * delta;
        const int32_t phase = LowerRound(static_cast<float>(increment) * s / delta);
        const int32_t k = LowerRound(master_hz / 10000.0f * 32768.0f) & 0x7FFF;
        const int32_t shape = t.octave_shape[k];
        // The window table has shapes 0 to 8; higher octaves use the last.
        shape_row = shape < kLastWindowRow ? shape : kLastWindowRow;
        return phase & static_cast<int32_t>(kPhaseMask);
    }

    // The frames of a table generator, free-running or hard-synced. The
    // state lives in locals while it runs; the pitch and soft-sync steps cost
    // one comparison each while their inputs stand still. initial_phase()
    // gives the Initial Phase sample, read only at a soft-sync reset.
    template <Wave W, bool kSync, class InitialPhase>
    void RunTable(const FrameBuffers& io, int32_t count, bool octave, InitialPhase initial_phase) {
        if (count <= 0) return;
        const WaveTables& t = Tables();
        const float* const pitch = io.pitch;
        const float* const pulse_width = io.pulse_width;
        const float* const soft_sync = io.soft_sync;
        const float* const sync_in = io.sync_in;
        float* const output = io.output;
        float* const sync_out = io.sync_out;

        // Offset and gain from the call's first Pulse Width sample.
        uint32_t pw_offset = 0;
        float gain = 0.0f;
        if (UsesOffset(W)) {
            const double scale = W == Wave::MorphTriangle ? kMorphOffsetScale : kOffsetScale;
            pw_offset = PulseOffset(pulse_width[0], scale);
            if (W == Wave::MorphTriangle) gain = MorphGain(t.inverse_sine, pw_offset);
        }

        int32_t phase = wave_phase;
        int32_t increment = wave_increment;
        int32_t row = wave_row;
        float pitch_last = last_pitch;
        bool pitch_ok = pitch_valid;
        float soft_last = last_soft_sync;
        float master_last = last_master_phase;
        int32_t shape_row = window_row;
        FrameRows rows = RowsAt(t, row);
        for (int32_t i = 0; i < count;) {
            // Free-running frames with the last Pitch sample and no rise of
            // Soft Sync only read and advance.
            if (!kSync && pitch_ok && pitch[i] == pitch_last &&
                !(soft_sync[i] > 0.0f && soft_last <= 0.0f)) {
                const int32_t end = TableSteadyEnd(pitch, soft_sync, i + 1, count, pitch_last);
                phase = RunTableSteady<W>(rows, phase & static_cast<int32_t>(kPhaseMask),
                                          increment, pw_offset, gain, pulse_width, output,
                                          sync_out, i, end);
                soft_last = soft_sync[end - 1];
                i = end;
                if (i == count) break;
            }
            // Pitch step: a NaN sample never equals the last one.
            const float v = pitch[i];
            if (!(v == pitch_last && pitch_ok)) {
                pitch_last = v;
                TablePitch(v, octave, increment, row);
                pitch_ok = true;
                rows = RowsAt(t, row);
            }
            // Soft-sync step: a rise above 0 restarts at Initial Phase.
            const float s = soft_sync[i];
            if (s > 0.0f && soft_last <= 0.0f) {
                const float p0 = initial_phase();
                phase = PhaseWordFromCycles(p0);
                blep_phase = p0 > 0.0f ? p0 : 0.0f;
            }
            soft_last = s;
            // A reset from an Initial Phase outside [0, 1) wraps like an advance.
            phase &= kPhaseMask;
            sync_out[i] = CyclesFromPhase(phase);
            float window = 1.0f;
            if (kSync) {
                const float m = sync_in[i];
                if (master_last > m) phase = TableSyncReset(m, master_last, increment, shape_row, t);
                master_last = m;
                window = SyncWindow(t.sync_window + shape_row, m);
            }
            double value =
                WaveValue<W>(rows, static_cast<uint32_t>(phase), pw_offset, gain, pulse_width[i]);
            // The hard-synced VintageSaw has the other polarity.
            if (kSync && W == Wave::VintageSaw) value = -value;
            output[i] = Single(kSync ? value * window : value);
            // Two's complement: a negative increment wraps downward.
            phase = static_cast<int32_t>(
                (static_cast<uint32_t>(phase) + static_cast<uint32_t>(increment)) & kPhaseMask);
            ++i;
        }
        wave_phase = phase;
        wave_increment = increment;
        wave_row = row;
        last_pitch = pitch_last;
        pitch_valid = pitch_ok;
        last_soft_sync = soft_last;
        last_master_phase = master_last;
        window_row = shape_row;
    }

    // ---- Step generators ----------------------------------------------------
    // The loops below copy the state they touch into locals (a StepFrame)
    // and back after the call, so that the stores to the output buffers
    // cannot make the compiler reload it every frame.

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

    StepFrame LoadStepFrame() const {
        return {blep_phase, blep_increment, frequency_hz, last_master_phase,
                last_pitch, pitch_valid, threshold_passed, steps};
    }

    void StoreStepFrame(const StepFrame& f) {
        blep_phase = f.phase;
        blep_increment = f.increment;
        frequency_hz = f.frequency_hz;
        last_master_phase = f.last_master_phase;
        last_pitch = f.last_pitch;
        pitch_valid = f.pitch_valid;
        threshold_passed = f.threshold_passed;
        steps = f.steps;
    }

    // Frequency and per-frame advance in cycles from a new Pitch sample; both
    // scales take the limited magnitude. Returns whether they changed.
    bool StepPitch(StepFrame& f, float v, bool octave) const {
        if (v == f.last_pitch && f.pitch_valid) return false;
        f.last_pitch = v;
        f.pitch_valid = true;
        float x;
        const int32_t index = PitchIndex(v, x);
        if (octave) {
            const WaveTables& t = Tables();
            const float u = x * 32768.0f;  // exact
            const double a = t.frequency[index];
            f.frequency_hz = Single(a + (u - index) * (t.frequency[index + 1] - a));
            f.increment = inv_rate * f.frequency_hz;
        } else {
            f.frequency_hz = x * 10000.0f;
            f.increment = x * 10000.0f * inv_rate;
        }
        return true;
    }

    // A fall of Sync Phase In is the master's wrap: the phase restarts where
    // it would be s / (master's step) frames after it, and the drop of the
    // old phase gets its step. A master step of 0 or less (a Sync Phase In
    // outside [0, 1)) restarts at phase 0.
    static void StepSyncReset(StepFrame& f, float s) {
        if (f.last_master_phase > s) {
            const float delta = s + 1.0f - f.last_master_phase;
            const float c = delta > 0.0f ? s / delta : 0.0f;
            const float drop = f.phase;
            f.phase = c * f.increment;
            f.steps.InsertStep(drop, c);
        }
        f.last_master_phase = s;
    }

    void StepSyncReset(float s) {
        StepFrame f = LoadStepFrame();
        StepSyncReset(f, s);
        StoreStepFrame(f);
    }

    // Advances the step phase; each wrap gets its step (and, for the
    // square, ends the high part). A phase that is not finite restarts at
    // 0; one of 64 cycles or more keeps only its fraction and one wrap, so
    // the loop always ends.
    static void AdvanceStepPhase(StepFrame& f, float* level) {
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

    void AdvanceStepPhase(float* level) {
        StepFrame f = LoadStepFrame();
        AdvanceStepPhase(f, level);
        StoreStepFrame(f);
    }

    // The saw's lowering 0.07 x 32 x frequency / rate, formed as it always
    // was (the float quotients, then the double product); it depends only on
    // the frequency, so it is formed again only when that changes.
    double SawLowering(float hz) const {
        return static_cast<double>(32.0f / (rate / hz)) * 0.07;
    }

    // The first frame from `from` on (at most count) at which the pitch
    // step or the sync reset of a step generator has work: a Pitch sample
    // other than last (NaN never equals it) or a fall of Sync Phase In.
    // sync_in[from - 1] must exist. Four frames at a time: the packed
    // comparisons decide as the scalar ones do.
    static int32_t StepSteadyEnd(const float* pitch, const float* sync_in, int32_t from,
                                 int32_t count, float last) {
        int32_t j = from;
        const __m128 same_pitch = _mm_set1_ps(last);
        for (; j + 4 <= count; j += 4) {
            const __m128 same = _mm_cmpeq_ps(_mm_loadu_ps(pitch + j), same_pitch);
            const __m128 fall =
                _mm_cmpgt_ps(_mm_loadu_ps(sync_in + j - 1), _mm_loadu_ps(sync_in + j));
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
    static void Advance(StepFrame& f, float* level) {
        const float phi = f.phase + f.increment;
        if (std::fabs(phi) < 1.0f) {
            f.phase = phi;
        } else {
            AdvanceStepPhase(f, level);
        }
    }

    // One frame of the saw once the pitch and sync steps are done.
    static float SawFrame(StepFrame& f, double lowering) {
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
    static int32_t SawPlain(float& phase, float increment, double lowering, float* output,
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
    static void SawSteady(StepFrame& f, double lowering, float* output, float* sync_out,
                          int32_t from, int32_t end) {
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

    // A naive rising saw whose wraps (and sync resets) get band-limited
    // steps; the residual of a wrap is first heard at the next frame.
    // Frames with the last Pitch sample and no fall of Sync Phase In skip
    // both steps (they would do nothing there).
    void RunSawMinBlep(const FrameBuffers& io, int32_t count, bool octave) {
        if (count <= 0) return;
        const float* const pitch = io.pitch;
        const float* const sync_in = io.sync_in;
        float* const output = io.output;
        float* const sync_out = io.sync_out;
        StepFrame f = LoadStepFrame();
        double lowering = SawLowering(f.frequency_hz);
        for (int32_t i = 0; i < count;) {
            if (StepPitch(f, pitch[i], octave)) lowering = SawLowering(f.frequency_hz);
            sync_out[i] = f.phase;
            StepSyncReset(f, sync_in[i]);
            output[i] = SawFrame(f, lowering);
            ++i;
            if (i < count && pitch[i] == f.last_pitch) {
                const int32_t end = StepSteadyEnd(pitch, sync_in, i, count, f.last_pitch);
                SawSteady(f, lowering, output, sync_out, i, end);
                i = end;
                f.last_master_phase = sync_in[i - 1];
            }
        }
        StoreStepFrame(f);
    }

    // One frame of the square once the pitch and sync steps are done: the
    // threshold from this frame's Pulse Width, the rise, the advance, then
    // the ring, so that the steps of this frame's advance reach it already.
    static float SquareFrame(StepFrame& f, float width) {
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

    // The square's high part starts above (1 + w) / 2 of a Pulse Width
    // sample w, held to 0.97 (a NaN threshold stays NaN: never passed).
    static float SquareThreshold(float width) {
        const float threshold = Single((1.0 + width) * 0.5);
        return threshold > kHighestThreshold ? kHighestThreshold : threshold;
    }

    // Whether the Pulse Width samples from .. end - 1 all equal the first
    // (and so give its threshold); a NaN sample equals none. Four frames at
    // a time: the packed comparisons decide as the scalar ones do.
    static bool SameWidth(const float* pulse_width, int32_t from, int32_t end) {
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
    static void SquareFrames(StepFrame& f, Threshold threshold_at, float* output,
                             float* sync_out, int32_t from, int32_t end) {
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
    static void SquareSteady(StepFrame& f, const float* pulse_width, float* output,
                             float* sync_out, int32_t from, int32_t end) {
        if (from >= end) return;
        if (SameWidth(pulse_width, from, end)) {
            const float threshold = SquareThreshold(pulse_width[from]);
            SquareFrames(f, [threshold](int32_t) { return threshold; }, output, sync_out, from,
                         end);
        } else {
            SquareFrames(f, [pulse_width](int32_t i) { return SquareThreshold(pulse_width[i]); },
                         output, sync_out, from, end);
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
    static int32_t SquareGroups(StepFrame& f, const FrameBuffers& io, int32_t i, int32_t end) {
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
    static constexpr float kGroupedIncrement = 1.0f / 32.0f;

    // A naive square, high above the threshold (1 + w) / 2 up to 0.97, with
    // band-limited steps at its rise, its fall at the wrap and sync resets.
    // Frames with the last Pitch sample, no fall of Sync Phase In and a
    // Pulse Width that stands still skip the pitch and sync steps and run
    // four at a time; each frame that rises, wraps or has other inputs goes
    // the full way. A high pitch, or a Pulse Width that moves already within
    // the first four steady frames, takes them frame by frame up to the next
    // pitch or sync work.
    void RunSquareMinBlep(const FrameBuffers& io, int32_t count, bool octave) {
        if (count <= 0) return;
        const float* const pitch = io.pitch;
        const float* const pulse_width = io.pulse_width;
        const float* const sync_in = io.sync_in;
        float* const output = io.output;
        float* const sync_out = io.sync_out;
        StepFrame f = LoadStepFrame();
        for (int32_t i = 0; i < count;) {
            StepPitch(f, pitch[i], octave);
            sync_out[i] = f.phase;
            StepSyncReset(f, sync_in[i]);
            output[i] = SquareFrame(f, pulse_width[i]);
            ++i;
            if (i < count && pitch[i] == f.last_pitch) {
                const int32_t from = i;
                bool one_by_one = f.increment > kGroupedIncrement;
                if (!one_by_one) {
                    i = SquareGroups(f, io, i, count);
                    one_by_one = i < from + 4 && i < count && !(pulse_width[i] == pulse_width[from]);
                }
                if (one_by_one) {
                    const int32_t end = StepSteadyEnd(pitch, sync_in, i, count, f.last_pitch);
                    SquareSteady(f, pulse_width, output, sync_out, i, end);
                    i = end;
                    f.last_master_phase = sync_in[i - 1];
                }
            }
        }
        StoreStepFrame(f);
    }

    // ---- Noise ----------------------------------------------------------------

    // White noise, one generator value per frame.
    void RunWhiteNoise(const FrameBuffers& io, int32_t count) {
        uint32_t seed = noise_seed;
        for (int32_t i = 0; i < count; ++i) {
            io.output[i] = NextNoise(seed);
            io.sync_out[i] = 0.0f;
        }
        noise_seed = seed;
    }

    // White noise through a band-pass at the Pitch frequency, as wide in
    // octaves as |Pulse Width| + 0.005 (read at the call's first frame, also
    // for a call without frames); wider bands play louder.
    void RunBpfNoise(const FrameBuffers& io, int32_t count, bool octave) {
        bandwidth = Single(std::fabs(io.pulse_width[0]) + 0.005);
        const double gain = bandwidth + 0.3;
        for (int32_t i = 0; i < count; ++i) {
            const float v = io.pitch[i];
            if (NewPitch(v)) {
                float x;
                const int32_t index = PitchIndex(v, x);
                float f0;
                if (octave) {
                    const int32_t increment = OctaveIncrement(increments, index, x);
                    f0 = Single(rate * static_cast<double>(increment) / kCycle);
                } else {
                    f0 = Single(x * 10000.0);
                }
                bpf.Tune(f0, rate, bandwidth);
            }
            const float y = bpf.Step(NextNoise(noise_seed));
            io.output[i] = Single(gain * y);
            io.sync_out[i] = 0.0f;
        }
    }
};

}  // namespace osc
