// Writes midi_melody.mid, the tune that examples/midi_melody.json plays: the
// first line of a well-known public-domain melody (Ode to Joy), one note at a
// time on channel 1, at 44100 samples per second (one tick per sample).
//
//   midi_melody_writer examples/midi_melody.mid
//
// The test suite runs it again and compares its output with the committed
// file, so the two cannot drift apart.
#include <cstdio>
#include <exception>
#include <vector>

#include "midi_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: midi_melody_writer <file.mid>\n");
        return 2;
    }
    constexpr int kRate = 44100;
    constexpr int kBeat = kRate * 2 / 5;  // a quarter note of 0.4 s (150 per minute)
    // Keys (E5 = 76) and lengths in eighth notes.
    const struct {
        int key;
        int eighths;
    } tune[] = {{76, 2}, {76, 2}, {77, 2}, {79, 2}, {79, 2}, {77, 2}, {76, 2}, {74, 2},
                {72, 2}, {72, 2}, {74, 2}, {76, 2}, {76, 3}, {74, 1}, {74, 4}};
    std::vector<vxhost::TimedMidi> messages;
    int64_t clock = kRate / 10;  // a short silence first
    for (const auto& note : tune) {
        const int64_t length = int64_t(note.eighths) * kBeat / 2;
        messages.push_back({clock, 0x90 | note.key << 8 | 100 << 16});
        // Released a little early, so that repeated notes are heard apart.
        messages.push_back({clock + length * 7 / 8, 0x80 | note.key << 8});
        clock += length;
    }
    try {
        vxtool::WriteMidiFile(argv[1], messages, kRate, clock + kRate / 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
