// Every example patch in examples/ renders with the built deliverables, so
// that none rots as the tool and the modules change: one test per file.
// Each written output is a complete mono float WAV of the patch's length
// holding numbers only; none is silent, none repeats a block (a stale
// buffer handed out again), and none that carries sound goes beyond full
// scale. Then the example shows what it exists to show (example_promises.h),
// with the figures examples/README.md states (example_figures.h).
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "example_figures.h"
#include "example_promises.h"
#include "midi_file.h"
#include "output_files.h"
#include "signal_analysis.h"
#include "tool_harness.h"

namespace tooltest {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ExamplePatches() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(VX_EXAMPLES_DIR))
        if (entry.path().extension() == ".json") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The patch's length in samples, read as the format defines it.
int64_t LengthInSamples(const nlohmann::json& patch) {
    const nlohmann::json& length = patch.at("length");
    if (length.contains("samples")) return length.at("samples").get<int64_t>();
    const double rate = patch.value("sample_rate", 44100.0);
    return static_cast<int64_t>(std::llround(length.at("seconds").get<double>() * rate));
}

class ToolExample : public ::testing::TestWithParam<std::string> {};

TEST_P(ToolExample, RendersEveryRecordedOutput) {
    const std::string path = std::string(VX_EXAMPLES_DIR) + "/" + GetParam();
    std::ifstream in(path);
    const nlohmann::json patch = nlohmann::json::parse(in);
    TempDir dir;
    const ToolResult r = RunTool({"render", path, "--modules", VX_MODULE_DIR, "-o", dir / "out"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const std::string& line : Lines(r.err)) {
        EXPECT_NE(line.rfind("warning:", 0), 0u) << line;  // progress lines may stand there
    }
    const size_t records = patch.contains("record") ? patch.at("record").size() : 0;
    std::vector<std::string> written;
    for (const std::string& line : Lines(r.out))
        if (line.rfind("wrote ", 0) == 0) written.push_back(line.substr(6));
    ASSERT_EQ(written.size(), records) << r.out;
    EXPECT_EQ(FolderNames(dir / "out").size(), records);
    for (const std::string& file : written) {
        // A recorded MIDI output is a standard MIDI file (its content is the
        // MIDI file tests' business): here it only has to be there, and to
        // start as one.
        if (fs::path(file).extension() == ".mid") {
            std::ifstream mid(file, std::ios::binary);
            char tag[4] = {};
            mid.read(tag, 4);
            EXPECT_EQ(std::string(tag, 4), "MThd") << file;
            continue;
        }
        const Sound sound = ReadWav(file);
        EXPECT_EQ(sound.channels, 1) << file;
        EXPECT_EQ(static_cast<int64_t>(sound.samples.size()), LengthInSamples(patch)) << file;
        for (size_t i = 0; i < sound.samples.size(); ++i)
            ASSERT_TRUE(std::isfinite(sound.samples[i])) << file << " frame " << i;
    }

    const ExamplePromise* promise = FindExamplePromise(GetParam());
    ASSERT_NE(promise, nullptr) << "say what this example shows in example_promises.cpp";
    ExampleRender render;
    render.sample_rate = patch.value("sample_rate", 44100.0);
    render.printed = Lines(r.out);
    render.printed.erase(std::remove_if(render.printed.begin(), render.printed.end(),
                                        [](const std::string& line) {
                                            return line.rfind("wrote ", 0) == 0;
                                        }),
                         render.printed.end());
    const size_t block = patch.value("block_size", size_t(64));
    const std::string out = dir / "out";
    for (const std::string& name : patch.value("record", std::vector<std::string>())) {
        const size_t dot = name.find('.');
        const std::string instance = name.substr(0, dot), pin = name.substr(dot + 1);
        const std::string midi = out + "/" + vxtool::MidiOutputFileName(instance, pin);
        if (fs::exists(midi)) {
            render.midi_files[name] = midi;
            continue;
        }
        std::vector<float> x = ReadWav(out + "/" + vxtool::OutputFileName(instance, pin)).samples;
        EXPECT_GT(vxtest::Peak(x), 1e-3) << name << " is silent";
        if (promise->control_outputs.count(name) == 0) {
            EXPECT_LE(vxtest::Peak(x), 1.0) << name << " clips";
        }
        const std::vector<size_t> repeated = vxtest::RepeatedBlocks(x, block);
        EXPECT_TRUE(repeated.empty()) << name << " repeats block " << repeated.front() << " ("
                                      << repeated.size() << " blocks)";
        render.audio[name] = std::move(x);
    }
    promise->check(render);
    CheckStatedFigures(GetParam(), render);
}

INSTANTIATE_TEST_SUITE_P(Examples, ToolExample, ::testing::ValuesIn(ExamplePatches()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace tooltest
