#include "wave_tables.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "osc_math.h"
#include "vx_platform/platform.h"
#include "wave_synthesis.h"

namespace osc {

WaveTables& Tables() {
    static WaveTables tables;
    return tables;
}

namespace {

template <class T>
bool Allocate(T*& table, size_t count) {
    if (table == nullptr) table = new (std::nothrow) T[count];
    return table != nullptr;
}

// A wave table of `rows` rows and the sample past its last row (see
// WaveTables), 0 until the rows are filled.
bool AllocateRows(float*& table, int32_t rows) {
    if (table != nullptr) return true;
    table = new (std::nothrow) float[static_cast<size_t>(rows) * kRowSize + 1];
    if (table != nullptr) table[rows * kRowSize] = 0.0f;
    return table != nullptr;
}

// Sets the sample past each wave table's last row to that row's first.
void SetRowGuards(WaveTables& t) {
    for (float* table : {t.saw, t.triangle, t.vintage_saw, t.parabola}) {
        table[kWaveTableSize] = table[kLastNoteRow];
    }
    t.sine[kRowSize] = t.sine[0];
}

template <class T>
void Free(T*& table) {
    delete[] table;
    table = nullptr;
}

bool AllAllocated(const WaveTables& t) {
    return t.inverse_sine && t.sync_window && t.sine && t.saw && t.triangle && t.vintage_saw &&
           t.parabola && t.frequency && t.khz_row && t.note_row && t.octave_shape;
}

// The rows of the tables that the octave and kHz lookups share: row number
// x 1024 for 12 lambda(g) + 69 (the MIDI note on the linear logarithm).
int32_t NoteRowOf(float g) { return 1024 * LowerRound(Single(12.0 * LinearLog2(g) + 69.0)); }

void ComputeRateFreeTables(WaveTables& t) {
    for (int32_t j = 0; j < kPitchTableSize; ++j) {
        t.inverse_sine[j] =
            Single(1.0 / (2.0 * std::sin(j * static_cast<double>(kPi) / kPitchTableSize)));
    }
    t.octave_shape[0] = 0;
    t.khz_row[0] = 0;
    for (int32_t j = 1; j < kPitchTableSize; ++j) {
        // The frequency j x 10000 / 32768 Hz relative to 440 Hz.
        const float g = Single(static_cast<double>(j) / kPitchTableSize * 10000.0 / 440.0);
        const int32_t shape = LowerRound(Single(LinearLog2(g) + 6.0));
        t.octave_shape[j] = shape > 0 ? 1024 * shape : 0;
        const int32_t row = NoteRowOf(g);
        t.khz_row[j] = row > 0 ? row : 0;
    }
    // Window shapes 1 - a^e, a = sin of the offset from the row's middle,
    // the powers by repeated squaring in float; shape 0 has the highest
    // exponent (widest, flattest top), shape 8 is cos^2.
    for (int32_t i = 0; i < kRowSize; ++i) {
        const float a =
            Single(std::sin((i / 1024.0 - 0.5) * static_cast<double>(kPi)));
        float power[kWindowShapes];  // a^2, ^8, ^32, ^128, ^512, ^2048, ^8192, ^16384, ^32768
        float p = a * a;
        power[0] = p;
        const int squarings[kWindowShapes] = {0, 2, 2, 2, 2, 2, 2, 1, 1};
        for (int32_t s = 1; s < kWindowShapes; ++s) {
            for (int n = 0; n < squarings[s]; ++n) p = p * p;
            power[s] = p;
        }
        for (int32_t r = 0; r < kWindowShapes; ++r) {
            t.sync_window[r * kRowSize + i] = 1.0f - power[kWindowShapes - 1 - r];
        }
    }
}

}  // namespace

bool AcquireTables() {
    WaveTables& t = Tables();
    t.ref_count += 1;
    const bool ok = Allocate(t.inverse_sine, kPitchTableSize) &&
                    Allocate(t.sync_window, kWindowShapes * kRowSize) &&
                    AllocateRows(t.sine, 1) && AllocateRows(t.saw, kWaveRows) &&
                    AllocateRows(t.triangle, kWaveRows) && AllocateRows(t.vintage_saw, kWaveRows) &&
                    AllocateRows(t.parabola, kWaveRows) &&
                    Allocate(t.frequency, kPitchTableSize) &&
                    Allocate(t.khz_row, kPitchTableSize) &&
                    Allocate(t.note_row, kPitchTableSize) &&
                    Allocate(t.octave_shape, kPitchTableSize);
    if (!ok) vxp::MessageBox("Out of memory: the wave tables could not be allocated.",
                             "VAROza Exception");
    return ok;
}

bool TablesReady() {
    const WaveTables& t = Tables();
    return AllAllocated(t) && t.loaded && t.rate_free_computed;
}

void LoadTables() {
    WaveTables& t = Tables();
    if (!AllAllocated(t) || t.loaded) return;
    char path[kPathSize], check_path[kPathSize];
    if (TableFilePath(path) && CheckFilePath(check_path) && ReadTableFile(path, check_path)) {
        SetRowGuards(t);
        t.loaded = true;
        return;
    }
    GenerateTables();
}

void ComputeRateTables(float rate, int32_t* increments) {
    WaveTables& t = Tables();
    if (!AllAllocated(t) || !t.loaded) return;
    if (!t.rate_free_computed) {
        ComputeRateFreeTables(t);
        t.rate_free_computed = true;
    }
    ComputeIncrements(t.frequency, rate, increments);
}

void ReleaseTables() {
    WaveTables& t = Tables();
    t.ref_count -= 1;
    if (t.ref_count > 0) return;
    t.ref_count = 0;
    Free(t.inverse_sine);
    Free(t.sync_window);
    Free(t.sine);
    Free(t.saw);
    Free(t.triangle);
    Free(t.vintage_saw);
    Free(t.parabola);
    Free(t.frequency);
    Free(t.khz_row);
    Free(t.note_row);
    Free(t.octave_shape);
    t.loaded = false;
    t.rate_free_computed = false;
}

void GenerateTables() {
    WaveTables& t = Tables();
    if (!AllAllocated(t)) return;
    if (!SynthesiseWaveRows({t.saw, t.triangle, t.vintage_saw, t.parabola, t.sine})) return;
    ComputePitchTables(t.frequency, t.note_row);
    SetRowGuards(t);
    t.loaded = true;
    char path[kPathSize], check_path[kPathSize];
    // A file that cannot be written is skipped without a word; the next
    // process computes the tables again.
    if (TableFilePath(path) && CheckFilePath(check_path)) WriteTableFile(path, check_path);
}

bool SynthesiseWaveRows(const WaveRows& out) {
    // Harmonic by harmonic, outermost: each harmonic's partial rows are
    // computed once and added to every note that has it, so the 22 MB of
    // partial rows never exist at once. Every accumulator still receives
    // harmonics 1, 2, 3, ... in order, as a note-by-note loop adds them.
    std::unique_ptr<float[]> work(new (std::nothrow) float[4 * kWaveTableSize]());
    std::unique_ptr<float[]> partial(new (std::nothrow) float[2 * kRowSize]);
    if (!work || !partial) return false;
    float* const sine = partial.get();
    float* const cosine = partial.get() + kRowSize;
    auto rows_of = [&work](int32_t n) {
        float* base = work.get() + 4 * n * kRowSize;
        return WorkRows{base, base + kRowSize, base + 2 * kRowSize, base + 3 * kRowSize};
    };

    int32_t harmonics[kNoteRows];
    for (int32_t n = 0; n < kNoteRows; ++n) harmonics[n] = HarmonicCount(n);

    for (int32_t k = 1; k <= harmonics[0]; ++k) {
        PartialRows(k, sine, cosine);
        if (k == 1) {
            for (int32_t j = 0; j < kRowSize; ++j) out.sine[j] = Single(0.5 * sine[j]);
        }
        // Harmonic counts fall with the note, so the notes that have
        // harmonic k are a prefix.
        for (int32_t n = 0; n < kNoteRows && harmonics[n] >= k; ++n) {
            AddHarmonic(k, WeightsFor(k, harmonics[n]), sine, cosine, rows_of(n));
        }
    }
    float parabola_peak = 0.0f;
    for (int32_t n = 0; n < kNoteRows; ++n) {
        const int32_t row = n * kRowSize;
        NormaliseRows(rows_of(n), parabola_peak,
                      {out.saw + row, out.triangle + row, out.vintage_saw + row,
                       out.parabola + row});
    }
    return true;
}

void ComputePitchTables(float* frequency, int32_t* note_row) {
    for (int32_t j = 0; j < kPitchTableSize; ++j) {
        // The exponent in float from the single constants, the power in double.
        const float exponent = static_cast<float>(j) * (1.0f / 32768.0f) * 10.0f - 5.0f;
        const double f = 440.0 * std::pow(2.0, static_cast<double>(exponent));
        frequency[j] = Single(f);
        note_row[j] = NoteRowOf(Single(f / 440.0));
    }
}

void ComputeIncrements(const float* frequency, float rate, int32_t* increments) {
    for (int32_t j = 0; j < kPitchTableSize; ++j) {
        increments[j] = LowerRound(Single(frequency[j] / static_cast<double>(rate) * kCycle));
    }
}

}  // namespace osc
