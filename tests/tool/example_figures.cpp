#include "example_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "signal_analysis.h"

namespace tooltest {

namespace {

// A figure printed with `decimals` decimals, as the render gives it: the
// value rounds to it, so that it is within half a unit of its last digit.
void ExpectStated(double value, double stated, int decimals, const std::string& what) {
    EXPECT_LE(std::fabs(value - stated), 0.5 * std::pow(10.0, -decimals) + 1e-9)
        << what << ": the README states " << stated << ", the render gives " << value;
}

// The values a control output takes, each sample exactly one of them.
void ExpectOnly(const std::vector<float>& x, const std::set<float>& values,
                const std::string& what) {
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(values.count(x[i]), 1u) << what << " frame " << i << " is " << x[i];
}

// "sound; its largest sample is about -7.3 V (-0.73), within full scale";
// "at the lower level the result stays below full scale (its peak is about
// 0.73)".
void SweepFigures(const ExampleRender& r) {
    const std::vector<float>& x = r.Audio("svf.Lowpass");
    const auto [low, high] = std::minmax_element(x.begin(), x.end());
    ExpectStated(*low * 10.0, -7.3, 1, "svf.Lowpass lowest sample, volts");
    EXPECT_GT(-*low, *high) << "the largest sample is the negative one";
}

// "the high-pass passes the saw's jumps whole, so ±5 V would reach full
// scale": the ±4 V saw's jump of 8 V stands whole in the high-pass; the four
// outputs are "sound, within ±10 V" (every example's sound is checked to
// stay within full scale).
void TypicalRoadFigures(const ExampleRender& r) {
    ExpectStated(vxtest::Peak(r.Audio("svf.Highpass")) * 10.0, 8.0, 1,
                 "svf.Highpass peak, volts");
}

// keys.Gate: "10 V (1.0) while a note is held, else 0 V"; keys.Pitch: "0 V
// before the first note, then 5.25 to 5.83 V" (5.83 to 6.42 V a fifth up).
void MelodyFigures(const ExampleRender& r, double lowest, double highest) {
    const std::vector<float>& pitch = r.Audio("keys.Pitch");
    if (r.audio.count("keys.Gate") != 0) ExpectOnly(r.Audio("keys.Gate"), {0.0f, 1.0f}, "keys.Gate");
    const auto first = std::find_if(pitch.begin(), pitch.end(), [](float v) { return v != 0.0f; });
    ASSERT_NE(first, pitch.end());
    EXPECT_GT(first - pitch.begin(), 0) << "keys.Pitch is 0 V before the first note";
    const auto [low, high] = std::minmax_element(first, pitch.end());
    ExpectStated(*low * 10.0, lowest, 2, "keys.Pitch lowest after the first note, volts");
    ExpectStated(*high * 10.0, highest, 2, "keys.Pitch highest, volts");
}

// clock.Clock: "a square wave between -5 and +5 V (±0.5)"; clock.Impulse:
// "5 V (0.5) for one sample at the start of every fourth cycle, else 0 V";
// gate.Gate: "10 V (1.0) while the clock is above 0 V, else 0 V".
void ClockGateFigures(const ExampleRender& r) {
    const std::vector<float>& clock = r.Audio("clock.Clock");
    const std::vector<float>& gate = r.Audio("gate.Gate");
    const std::vector<float>& impulse = r.Audio("clock.Impulse");
    ExpectOnly(clock, {-0.5f, 0.5f}, "clock.Clock");
    ExpectOnly(gate, {0.0f, 1.0f}, "gate.Gate");
    ExpectOnly(impulse, {0.0f, 0.5f}, "clock.Impulse");
    for (size_t i = 1; i < impulse.size(); ++i)
        ASSERT_FALSE(impulse[i] != 0.0f && impulse[i - 1] != 0.0f)
            << "clock.Impulse lasts more than one sample at frame " << i;
    for (size_t i = 0; i < gate.size(); ++i)
        ASSERT_EQ(gate[i] == 1.0f, clock[i] > 0.0f) << "gate.Gate frame " << i;
}

}  // namespace

void CheckStatedFigures(const std::string& patch_file, const ExampleRender& render) {
    static const std::map<std::string, std::function<void(const ExampleRender&)>> figures = {
        {"wave_osc_sweep.json", SweepFigures},
        {"typical_road.json", TypicalRoadFigures},
        {"midi_melody.json", [](const ExampleRender& r) { MelodyFigures(r, 5.25, 5.83); }},
        {"midi_rules.json", [](const ExampleRender& r) { MelodyFigures(r, 5.83, 6.42); }},
        {"control_clock_gate.json", ClockGateFigures},
    };
    const auto it = figures.find(patch_file);
    if (it != figures.end()) it->second(render);
}

}  // namespace tooltest
