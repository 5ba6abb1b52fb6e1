// The oscillator's running state and its per-frame steps, free of framework
// types: the Pitch cache, the table generators' 31-bit phase with its soft
// and hard sync, the step generators' phase in cycles with their sync reset
// and residual ring, and the noise. The module owns one WaveGenerator, hands
// it the call's pin buffers and the Freq Scale setting, and keeps the pins,
// its lifecycle flags and the choice of process function. The table
// generators' free-running frames are in table_steady.h, the step
// generators' frames in step_frames.h.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "noise_source.h"
#include "osc_math.h"
#include "frame_buffers.h"
#include "step_frames.h"
#include "step_ring.h"
#include "table_steady.h"
#include "wave_shapes.h"
#include "wave_tables.h"

namespace osc {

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
        // False as at creation: a second open (a host restarting its
        // processing) places the first rising edge as the first open does.
        threshold_passed = false;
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
                if (master_last > m)
                    phase = TableSyncReset(m, master_last, increment, shape_row, t);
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

    void StepSyncReset(float s) {
        StepFrame f = LoadStepFrame();
        osc::StepSyncReset(f, s);
        StoreStepFrame(f);
    }

    void AdvanceStepPhase(float* level) {
        StepFrame f = LoadStepFrame();
        osc::AdvanceStepPhase(f, level);
        StoreStepFrame(f);
    }

    // The saw's lowering 0.07 x 32 x frequency / rate, formed as it always
    // was (the float quotients, then the double product); it depends only on
    // the frequency, so it is formed again only when that changes.
    double SawLowering(float hz) const {
        return static_cast<double>(32.0f / (rate / hz)) * 0.07;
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
            osc::StepSyncReset(f, sync_in[i]);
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
            osc::StepSyncReset(f, sync_in[i]);
            output[i] = SquareFrame(f, pulse_width[i]);
            ++i;
            if (i < count && pitch[i] == f.last_pitch) {
                const int32_t from = i;
                bool one_by_one = f.increment > kGroupedIncrement;
                if (!one_by_one) {
                    i = SquareGroups(f, io, i, count);
                    one_by_one =
                        i < from + 4 && i < count && !(pulse_width[i] == pulse_width[from]);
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
