// The notes of a MIDI file that a melody patch plays, and what its listener
// hears between them: every rest longer than 50 ms falls below 1e-5 (-100 dB
// full scale) within 50 ms of the gate closing, and so does the render's last
// half second. A filter that sleeps while it still rings holds a level there
// (a click where the rest starts, a DC level through it, a click at the next
// note); one that rings out and then sleeps is silent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tooltest {

struct Note {
    int key;
    int64_t on, off;  // sample clocks; off is -1 while no Note Off came
};

// The notes of a MIDI file: each Note On paired with the next Note Off (or
// Note On of velocity 0) of its key.
std::vector<Note> NotesOf(const std::string& path, double rate);

constexpr double kRestDelay = 0.05;   // seconds from the gate closing to silence
constexpr double kSilence = 1e-5;     // the level a rest falls below
constexpr double kEndStretch = 0.5;   // seconds at the end of a render

// A stretch that must be silent: [from, to) in samples, and why.
struct QuietStretch {
    int64_t from, to;
    std::string what;
};

// The stretches of a render of length samples that must be silent: each rest
// longer than kRestDelay from kRestDelay after its gate closed to the next
// note, and the last kEndStretch seconds (a rest that reaches the end is
// checked to the end).
std::vector<QuietStretch> QuietStretches(const std::vector<Note>& notes, int64_t length,
                                         double rate);

// The largest magnitude within any quiet stretch (a NaN counts as infinite),
// and where it stands.
struct LoudestRest {
    double peak = 0.0;
    std::string where;
};
LoudestRest Loudest(const std::vector<float>& sound, const std::vector<QuietStretch>& quiet);

// Fails the test for every quiet stretch that reaches kSilence.
void ExpectSilentRests(const std::vector<float>& sound, const std::vector<Note>& notes,
                       double rate);

}  // namespace tooltest
