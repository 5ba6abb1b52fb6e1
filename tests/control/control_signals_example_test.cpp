// The example patch examples/control_signals.json renders as `vxhost render`
// renders it: a saw through curve_distort into signal_range_map, and a
// pulse_indexer stepping pitch_to_frequency through four octaves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "render.h"
#include "wav_io.h"

namespace {

TEST(ControlSignalsExample, Renders) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("control_signals_" + std::to_string(::getpid()));
    vxtool::RenderOptions options;
    options.patch = std::string(VX_EXAMPLES_DIR) + "/control_signals.json";
    options.modules = VX_MODULE_DIR;
    options.output = out.string();
    std::ostringstream progress;
    const std::vector<std::string> written = vxtool::Render(options, progress);
    ASSERT_EQ(written.size(), 4u);

    auto read = [&](const char* name) {
        const vxtool::SoundFile f = vxtool::ReadSoundFile((out / name).string());
        EXPECT_EQ(f.samples.size(), 44100u) << name;  // one second
        return f.samples;
    };
    // The shaper: Amount 6 V (k = 3) bends the +-5 V saw to +-8 V.
    const std::vector<float> shaped = read("shaper.Output.wav");
    EXPECT_NEAR(*std::max_element(shaped.begin(), shaped.end()), 0.8f, 1e-3);
    EXPECT_NEAR(*std::min_element(shaped.begin(), shaped.end()), -0.8f, 1e-6);
    // The map: -8..8 V onto 0..2 V.
    const std::vector<float> mapped = read("map.Output.wav");
    EXPECT_NEAR(*std::min_element(mapped.begin(), mapped.end()), 0.0f, 1e-6);
    EXPECT_NEAR(*std::max_element(mapped.begin(), mapped.end()), 0.2f, 1e-4);
    // The stepper: 0 until the saw's first rise through 0, then 3..6 V.
    std::set<float> steps;
    for (float v : read("stepper.Output.wav")) steps.insert(std::round(v * 1e4f) / 1e4f);
    EXPECT_EQ(steps, (std::set<float>{0.0f, 0.3f, 0.4f, 0.5f, 0.6f}));
    // The pitch: 110, 220, 440 and 880 Hz (and 13.75 Hz at 0 V first).
    std::set<float> hz;
    for (float v : read("pitch.Freq.wav")) hz.insert(std::round(v * 10.0f * 100.0f) / 100.0f);
    EXPECT_EQ(hz, (std::set<float>{13.75f, 110.0f, 220.0f, 440.0f, 880.0f}));

    std::filesystem::remove_all(out);
}

}  // namespace
