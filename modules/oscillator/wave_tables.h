// The oscillator's tables, shared by every instance in the process through a
// reference count: band-limited wave rows for every MIDI note, a sine, the
// pitch tables that turn a Pitch sample into a frequency and a row, the
// hard-sync window shapes and the Morph Triangle gains. The rows that cost
// additive synthesis are kept between runs in the table file "VAROza.dat"
// in the platform's system directory, with a check file beside it
// (table_file.h).
//
// Open calls AcquireTables, LoadTables and ComputeRateTables in this order;
// the destructor of an instance that acquired them calls ReleaseTables. The
// host calls these one at a time, so no lock guards the shared state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "table_file.h"

namespace osc {

constexpr int32_t kRowSize = 1024;  // samples per wave row
constexpr int32_t kRowMask = 1023;
constexpr int32_t kWaveRows = 128;
constexpr int32_t kWaveTableSize = kWaveRows * kRowSize;
constexpr int32_t kPitchTableSize = 32768;      // one entry per pitch index
constexpr int32_t kWindowShapes = 9;
constexpr int32_t kLastWindowRow = 8 * 1024;
constexpr int32_t kHighestPitchIndex = 32440;   // 0.99 of full scale
constexpr int32_t kLastNoteRow = 127 * 1024;
// The VintageSaw rows' peak (0.65 as a single); the other wave rows peak at 0.5.
constexpr float kVintageSawScale = 0.6499999762f;

struct WaveTables {
    // Allocated by AcquireTables, in this order; null while unallocated.
    // The wave tables and the sine hold one sample more, past their last
    // row: a copy of that row's first sample, so that the pair of samples
    // at a row's last index can be read as one without leaving the table.
    float* inverse_sine = nullptr;  // 32768: 1 / (2 sin(pi j / 32768))
    float* sync_window = nullptr;   // 9 x 1024: hard-sync window shapes
    float* sine = nullptr;          // 1024: one sine cycle, amplitude 0.5
    float* saw = nullptr;           // 128 x 1024, file block 1
    float* triangle = nullptr;      // 128 x 1024, block 3
    float* vintage_saw = nullptr;   // 128 x 1024, block 2
    float* parabola = nullptr;      // 128 x 1024, block 4
    float* frequency = nullptr;     // 32768: Hz of pitch index j, block 6
    int32_t* khz_row = nullptr;     // 32768: row offset on the 1 Volt/KHz scale
    int32_t* note_row = nullptr;    // 32768: row offset on the 1 Volt/Octave scale, block 7
    int32_t* octave_shape = nullptr;  // 32768: window row offset by master frequency
    // The file's and the synthesis' tables hold their values (blocks 1 to
    // 7), and the four tables that do not depend on the rate are computed.
    // Both are done once per allocation: later opens leave tables alone that
    // other instances are playing.
    bool loaded = false;
    bool rate_free_computed = false;
    int32_t ref_count = 0;
};

// The process-wide tables (of this library).
WaveTables& Tables();

// Counts the instance and allocates every table not yet allocated. Returns
// false when an allocation failed, after a message box "VAROza Exception";
// the count has been raised all the same.
bool AcquireTables();
// Whether every table is allocated and filled: only then may a generator run.
bool TablesReady();
// Fills blocks 1 to 7 once per allocation: from the table file when it is
// whole and valid and its check file holds its CRC, else by GenerateTables,
// which writes both files anew.
void LoadTables();
// The rate-independent tables (once per allocation) and this instance's
// phase increments for the rate (1 Volt/Octave, one per pitch index).
void ComputeRateTables(float rate, int32_t* increments);
// The count goes down; at 0 every table is freed.
void ReleaseTables();

// Computes blocks 1 to 7 into the tables and writes the table file and its
// check file.
void GenerateTables();

// The pieces, for the tests and the benchmark.
//
// The wave rows and the sine by additive synthesis, harmonic by harmonic
// (rows sized as in WaveTables).
struct WaveRows {
    float* saw;
    float* triangle;
    float* vintage_saw;
    float* parabola;
    float* sine;
};
bool SynthesiseWaveRows(const WaveRows& rows);
void ComputePitchTables(float* frequency, int32_t* note_row);
void ComputeIncrements(const float* frequency, float rate, int32_t* increments);
}  // namespace osc
