// The promise of every example patch, as examples/README.md words it, read
// off its render with the measurements of signal_analysis.h. Expected values
// come from theory (cutoffs and gains of the filters, the saw's harmonics,
// one volt per octave) or from the example's own input files, never from the
// modules' code.
#include "example_promises.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "signal_analysis.h"
#include "silent_rests.h"

namespace tooltest {

const std::vector<float>& ExampleRender::Audio(const std::string& name) const {
    static const std::vector<float> none;
    const auto it = audio.find(name);
    if (it != audio.end()) return it->second;
    ADD_FAILURE() << name << " was not recorded";
    return none;
}

namespace {

using vxtest::Peak;
using vxtest::Rms;
using vxtest::ToneLevel;

// One volt per octave, 5 V at 440 Hz: the pitch of note 69.
double NoteHz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }
double NoteVolts(int key) { return 5.0 + (key - 69) / 12.0; }

// Amplitude of harmonic k of a saw of amplitude a (peak, in samples):
// 2a / (pi k).
double SawHarmonic(double a, int k) { return 2.0 * a / (3.14159265358979323846 * k); }

// The melody examples: every note of midi_melody.mid, shifted by semitones,
// is played at its pitch: "Pitch" holds the note's volts and the filtered
// saw's zero crossings give its frequency (within 1 %, a sixth of a
// semitone), in the middle of the note. Between the notes the rests are
// silent (silent_rests.h): the filter rings out before it sleeps.
void CheckMelody(const ExampleRender& r, int semitones) {
    const std::vector<Note> notes =
        NotesOf(std::string(VX_EXAMPLES_DIR) + "/midi_melody.mid", r.sample_rate);
    ASSERT_GE(notes.size(), 10u);
    const std::vector<float>& pitch = r.Audio("keys.Pitch");
    const std::vector<float>& sound = r.Audio("svf.Lowpass");
    for (const Note& n : notes) {
        ASSERT_GT(n.off, n.on);
        ASSERT_LE(size_t(n.off), sound.size());
        const int key = n.key + semitones;
        const size_t from = size_t(n.on + (n.off - n.on) / 4), count = size_t((n.off - n.on) / 2);
        EXPECT_NEAR(pitch[from], NoteVolts(key) / 10.0, 1e-6) << "note " << key << " at " << n.on;
        const double hz = vxtest::ZeroCrossingHz(sound, from, count, r.sample_rate);
        EXPECT_NEAR(hz / NoteHz(key), 1.0, 0.01) << "note " << key << " at " << n.on;
        EXPECT_GT(Rms(sound, from, count), 0.05) << "note " << key << " at " << n.on;
    }
    ExpectSilentRests(sound, notes, r.sample_rate);
    if (semitones == 0) return;
    // The rewritten MIDI holds the same notes, moved, at the same clocks.
    const auto file = r.midi_files.find("rules.MIDI Out");
    ASSERT_NE(file, r.midi_files.end());
    const std::vector<Note> moved = NotesOf(file->second, r.sample_rate);
    ASSERT_EQ(moved.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(moved[i].key, notes[i].key + semitones) << i;
        EXPECT_EQ(moved[i].on, notes[i].on) << i;
        EXPECT_EQ(moved[i].off, notes[i].off) << i;
    }
}

// wave_osc_sweep: the cutoff rises with the ramp, 13.75 Hz x 2^(2.5 t). The
// resonance (Q 3) lifts the saw's harmonics near the cutoff, so the
// harmonic that stands out most against the saw's 1/k spectrum is the one
// at the cutoff (within a third of an octave). The level stays below full
// scale with a margin.
void CheckSweep(const ExampleRender& r) {
    const std::vector<float>& x = r.Audio("svf.Lowpass");
    EXPECT_LT(Peak(x), 0.9);
    const size_t window = 2048;
    for (double t : {1.5, 2.0, 2.5, 3.0, 3.5}) {
        const size_t from = size_t(t * r.sample_rate) - window / 2;
        int best = 1;
        double best_gain = 0.0;
        for (int k = 1; k * 110.0 < 16000.0; ++k) {
            const double gain = ToneLevel(x, from, window, k * 110.0, r.sample_rate) * k;
            if (gain > best_gain) best_gain = gain, best = k;
        }
        const double cutoff = 13.75 * std::pow(2.0, 2.5 * t);
        EXPECT_NEAR(std::log2(best * 110.0 / std::max(cutoff, 110.0)), 0.0, 0.34)
            << "at " << t << " s the cutoff should be " << cutoff << " Hz";
    }
}

// typical_road: a 110 Hz saw of +-4 V through the filter at 880 Hz (6 V),
// Q 2. With r = f / 880 Hz, the low-pass gain is 1 / sqrt((1 - r^2)^2 +
// (r / Q)^2), the high-pass gain r^2 times that; the band-pass peaks at the
// cutoff (harmonic 8), where the band-reject has its notch.
void CheckTypicalRoad(const ExampleRender& r) {
    const double q = 2.0, a = 0.4;
    auto gain = [&](const char* output, int k) {
        const std::vector<float>& x = r.Audio(std::string("svf.") + output);
        return ToneLevel(x, size_t(r.sample_rate), 8192, 110.0 * k, r.sample_rate) /
               SawHarmonic(a, k);
    };
    auto lowpass = [&](double ratio) {
        return 1.0 / std::hypot(1.0 - ratio * ratio, ratio / q);
    };
    EXPECT_NEAR(gain("Lowpass", 1), lowpass(1.0 / 8), 0.05);
    EXPECT_NEAR(gain("Highpass", 1), lowpass(1.0 / 8) / 64, 0.01);
    EXPECT_NEAR(gain("Highpass", 32), lowpass(4.0) * 16, 0.1);
    int peak = 1;
    for (int k = 1; k <= 40; ++k)
        if (gain("Bandpass", k) > gain("Bandpass", peak)) peak = k;
    EXPECT_EQ(peak, 8);
    EXPECT_LT(gain("Bandreject", 8), 0.05);
    EXPECT_NEAR(gain("Bandreject", 1), 1.0, 0.05);
}

// legacy_gate: the 220 Hz saw passes in two bursts of a quarter second,
// while the 2 Hz gate is above 0 V (0.25-0.5 s and 0.75-1 s), and is 0 in
// between. Windows keep clear of the edges.
void CheckLegacyGate(const ExampleRender& r) {
    const std::vector<float>& x = r.Audio("switch.Output");
    const double rate = r.sample_rate;
    for (double start : {0.25, 0.75}) {
        const size_t from = size_t((start + 0.02) * rate), count = size_t(0.21 * rate);
        EXPECT_NEAR(Rms(x, from, count), 0.5 / std::sqrt(3.0), 0.02) << "burst at " << start;
        EXPECT_NEAR(vxtest::ZeroCrossingHz(x, from, count, rate), 220.0, 2.0)
            << "burst at " << start;
    }
    for (double start : {0.0, 0.5}) {
        const size_t from = size_t((start + 0.02) * rate), count = size_t(0.21 * rate);
        EXPECT_EQ(Peak(x, from, count), 0.0) << "silence at " << start;
    }
}

// control_clock_gate: the 4 Hz clock rises every 11025 samples; the gate
// rises with it; the impulse marks every fourth cycle (once a second, to a
// sample); the ladder filter is open while the gate is, and closed while it
// is not.
void CheckClockGate(const ExampleRender& r) {
    const size_t period = size_t(r.sample_rate / 4.0);
    const std::vector<size_t> clock = vxtest::RisingEdges(r.Audio("clock.Clock"), 0.0f);
    const std::vector<size_t> gate = vxtest::RisingEdges(r.Audio("gate.Gate"), 0.5f);
    ASSERT_GE(clock.size(), 7u);
    for (size_t i = 1; i < clock.size(); ++i) EXPECT_EQ(clock[i] - clock[i - 1], period) << i;
    EXPECT_EQ(gate, clock);
    // The first impulse stands at frame 0, before any edge could be seen.
    std::vector<size_t> impulse;
    const std::vector<float>& pulses = r.Audio("clock.Impulse");
    for (size_t i = 0; i < pulses.size(); ++i)
        if (pulses[i] > 0.25f) impulse.push_back(i);
    ASSERT_EQ(impulse.size(), 2u);
    for (size_t i = 1; i < impulse.size(); ++i)
        EXPECT_NEAR(double(impulse[i] - impulse[i - 1]), 4.0 * period, 1.0) << i;
    const std::vector<float>& sound = r.Audio("ladder.out l");
    const std::vector<float>& g = r.Audio("gate.Gate");
    for (size_t edge : clock) {
        // The middle half of the open and of the closed half-period.
        const size_t open = edge + period / 8, closed = edge + period / 2 + period / 8;
        if (closed + period / 4 > sound.size()) break;
        ASSERT_EQ(g[open], 1.0f);
        ASSERT_EQ(g[closed], 0.0f);
        // The saw's tenth harmonic (1100 Hz): passed while open, gone while
        // closed (13.75 Hz, 24 dB per octave).
        const double passed = ToneLevel(sound, open, period / 4, 1100.0, r.sample_rate);
        const double stopped = ToneLevel(sound, closed, period / 4, 1100.0, r.sample_rate);
        EXPECT_GT(passed, 0.3 * SawHarmonic(0.5, 10)) << "cycle at " << edge;
        EXPECT_LT(stopped, 0.01 * passed) << "cycle at " << edge;
    }
}

// control_signals: besides the values ControlSignalsExample checks, the
// frequency follows the stepper sample for sample, one volt per octave
// from 13.75 Hz at 0 V, Freq in Hz / 10.
void CheckControlSignals(const ExampleRender& r) {
    const std::vector<float>& steps = r.Audio("stepper.Output");
    const std::vector<float>& freq = r.Audio("pitch.Freq");
    ASSERT_EQ(steps.size(), freq.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        const double hz = 13.75 * std::pow(2.0, steps[i] * 10.0);
        ASSERT_NEAR(freq[i] * 10.0 / hz, 1.0, 1e-4) << "frame " << i;
    }
}

// The panel examples print the values examples/README.md shows.
std::function<void(const ExampleRender&)> Prints(std::vector<std::string> lines) {
    return [lines](const ExampleRender& r) { EXPECT_EQ(r.printed, lines); };
}

}  // namespace

const ExamplePromise* FindExamplePromise(const std::string& patch_file) {
    static const std::map<std::string, ExamplePromise> promises = {
        {"wave_osc_sweep.json", {{}, CheckSweep}},
        {"typical_road.json", {{}, CheckTypicalRoad}},
        {"midi_melody.json",
         {{"keys.Pitch", "keys.Gate"}, [](const ExampleRender& r) { CheckMelody(r, 0); }}},
        {"midi_rules.json",
         {{"keys.Pitch"}, [](const ExampleRender& r) { CheckMelody(r, 7); }}},
        {"legacy_gate.json", {{}, CheckLegacyGate}},
        {"control_clock_gate.json",
         {{"clock.Clock", "clock.Impulse", "gate.Gate"}, CheckClockGate}},
        {"control_signals.json", {{"pitch.Freq"}, CheckControlSignals}},
        {"converters.json",
         {{}, Prints({"to_panel.Float = 3.5", "route.On = 1.5", "route.Off = 0", "choice.List = 3",
                      "choice.DSP 2 GUI - In = 3.7"})}},
        {"panel_values.json",
         {{}, Prints({"pitch.Volts = 4", "time.Volts = 5.66667", "curve.Out Exp = 1.86667",
                      "hold.Out = 2.5", "steps.AnimOut = 0.5"})}},
    };
    const auto it = promises.find(patch_file);
    return it == promises.end() ? nullptr : &it->second;
}

}  // namespace tooltest
