/*
 * Turns a MIDI file into notes and the notes into sample ranges of a render that must be silent,
 * then measures the render's peak in them. ExpectSilentRests derives the ranges from the sound's
 * own size and fails the test; Loudest takes ranges already made and reports the worst. Clocks and
 * ranges are all in samples, so every step needs the render's own rate.
 */
#include "silent_rests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "midi_file.h"
#include "signal_analysis.h"

namespace tooltest {

std::vector<Note> NotesOf(const std::string& path, double rate) {
    std::vector<Note> notes;
    for (const vxhost::TimedMidi& m : vxtool::ReadMidiFile(path, int32_t(rate))) {
        const int status = m.message & 0xF0, key = (m.message >> 8) & 0x7F;
        const int velocity = (m.message >> 16) & 0x7F;
        if (status == 0x90 && velocity > 0) {
            notes.push_back({key, m.clock, -1});
        } else if (status == 0x80 || status == 0x90) {
            // Closes every open note of the key, so two Note Ons without an Off between them end
            // at the same clock.
            for (Note& n : notes)
                if (n.key == key && n.off < 0) n.off = m.clock;
        }
    }
    return notes;
}

std::vector<QuietStretch> QuietStretches(const std::vector<Note>& notes, int64_t length,
                                         double rate) {
    const int64_t delay = std::llround(kRestDelay * rate);
    std::vector<QuietStretch> quiet;
    for (size_t i = 0; i < notes.size(); ++i) {
        // The melodies play one note at a time: the gate closes at the Note
        // Off and opens again at the next Note On.
        const int64_t closed = notes[i].off < 0 ? length : notes[i].off;
        const int64_t next = i + 1 < notes.size() ? notes[i + 1].on : length;
        // At 44100 Hz the delay is 2205 samples: a gate closed at 10000 with the next note at
        // 12206 gives [12205, 12206), at 12205 nothing. Overlapping notes give a negative gap and
        // nothing either.
        if (next - closed > delay)
            quiet.push_back({closed + delay, std::min(next, length),
                             "the rest after the note at " + std::to_string(notes[i].on)});
    }
    const int64_t end = length - std::llround(kEndStretch * rate);
    // A render shorter than the end stretch is checked from sample 0.
    quiet.push_back({std::max<int64_t>(end, 0), length, "the last half second"});
    return quiet;
}

LoudestRest Loudest(const std::vector<float>& sound, const std::vector<QuietStretch>& quiet) {
    LoudestRest loudest;
    for (const QuietStretch& q : quiet) {
        if (q.from >= q.to || size_t(q.to) > sound.size()) continue;
        const double peak = vxtest::Peak(sound, size_t(q.from), size_t(q.to - q.from));
        // The empty name admits the first measured stretch even at peak 0; equal peaks keep the
        // earlier one.
        if (peak > loudest.peak || loudest.where.empty()) {
            loudest.peak = peak;
            loudest.where = q.what;
        }
    }
    return loudest;
}

void ExpectSilentRests(const std::vector<float>& sound, const std::vector<Note>& notes,
                       double rate) {
    const std::vector<QuietStretch> quiet =
        QuietStretches(notes, int64_t(sound.size()), rate);
    for (const QuietStretch& q : quiet) {
        ASSERT_LE(size_t(q.to), sound.size()) << q.what;
        // Notes beyond the render's end can give an empty stretch, since only its far end is
        // clipped to the length.
        if (q.from >= q.to) continue;
        EXPECT_LT(vxtest::Peak(sound, size_t(q.from), size_t(q.to - q.from)), kSilence)
            << q.what << ": samples " << q.from << " to " << q.to;
    }
}

}  // namespace tooltest
