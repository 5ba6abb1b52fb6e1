// `vxhost render`: patches rendered by the built tool and their WAV files
// read back. Oracles: the fixture's "Out" = "In" x "Gain"; the definitions of
// the built-in saw and noise; a low-pass filter passes DC; the output folder
// and file-name rules.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

#include <gtest/gtest.h>

#include "output_files.h"
#include "tool_harness.h"

namespace tooltest {
namespace {

namespace fs = std::filesystem;

// A patch with one fixture instance "f"; pins, inputs and record as JSON
// member texts.
struct FixturePatch {
    std::string module = FixturePath();
    std::string pins;
    std::string inputs;
    std::string record = R"("f.Out")";
    std::string length = R"({"samples": 64})";
    std::string rest;  // further top-level members, starting with ','

    std::string Text() const {
        return R"({"sample_rate": 48000, "block_size": 64, "length": )" + length +
               R"(, "instances": {"f": {"module": ")" + module + R"(", "pins": {)" + pins +
               R"(}}}, "inputs": {)" + inputs + R"(}, "record": [)" + record + "]" + rest + "}";
    }
};

TEST(ToolRender, FixtureOutIsInTimesGain) {
    TempDir dir;
    // A known input that is not a multiple of the block size long (the last
    // block is short): a ramp of 50 steps, repeated.
    std::vector<float> in(1000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(i % 50) / 100.0f - 0.25f;
    WriteWav(dir / "in.wav", in, 48000);
    FixturePatch patch;
    // Every kind of value a pin takes; only "Gain" changes what "Out" carries.
    patch.pins = R"("Gain": 0.5, "Mode": "Half", "Count": 3, "Flag": false, "Name": "any text")";
    patch.inputs = R"("f.In": {"wav": "in.wav"})";
    patch.length = R"({"samples": 1000})";
    WriteText(dir / "patch.json", patch.Text());

    const ToolResult r = RunTool({"render", dir / "patch.json", "-o", dir / "out"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + (dir / "out/f.Out.wav") + "\n");
    EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{"f.Out.wav"});

    const Sound out = ReadWav(dir / "out/f.Out.wav");
    EXPECT_EQ(out.sample_rate, 48000);
    EXPECT_EQ(out.channels, 1);
    EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(out.samples.size(), in.size());
    // Halving is exact in float.
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out.samples[i], in[i] * 0.5f) << i;
}

TEST(ToolRender, SawRisesFromMinusToPlusVoltsOncePerPeriod) {
    TempDir dir;
    // 480 Hz at 48 kHz: a period of exactly 100 samples; 5 V is the sample 0.5.
    FixturePatch patch;
    patch.pins = R"("Gain": 1, "Mode": 5)";  // a choice by its item value
    patch.inputs = R"("f.In": {"saw": {"hz": 480, "volts": 5}})";
    patch.length = R"({"samples": 1000})";
    WriteText(dir / "patch.json", patch.Text());
    const ToolResult r = RunTool({"render", dir / "patch.json", "-o", dir.Path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Sound out = ReadWav(dir / "f.Out.wav");
    ASSERT_EQ(out.samples.size(), 1000u);
    EXPECT_FLOAT_EQ(out.samples[0], -0.5f);  // starts at -volts
    for (size_t i = 0; i < 1000; ++i) {
        const float expected = -0.5f + float(i % 100) * 0.01f;  // one step of 1/100 of 10 V
        ASSERT_NEAR(out.samples[i], expected, 1e-6) << i;
    }
}

TEST(ToolRender, NoiseStaysInRangeAndRepeatsForItsSeed) {
    TempDir dir;
    auto render = [&](int seed, const std::string& name) {
        const std::string patch = dir / (name + ".json");
        FixturePatch text;
        text.pins = R"("Gain": 1)";
        text.inputs = R"("f.In": {"noise": {"volts": 2.5, "seed": )" + std::to_string(seed) + "}}";
        text.length = R"({"seconds": 1})";
        WriteText(patch, text.Text());
        const ToolResult r = RunTool({"render", patch, "-o", dir / name});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return ReadWav(dir / name + "/f.Out.wav").samples;
    };
    const std::vector<float> a = render(7, "a");
    const std::vector<float> again = render(7, "again");
    const std::vector<float> other = render(8, "other");
    ASSERT_EQ(a.size(), 48000u);  // one second at 48 kHz
    EXPECT_EQ(a, again);
    EXPECT_NE(a, other);
    // Uniform in [-0.25, 0.25): mean 0, variance 0.25^2 / 3.
    double sum = 0, squares = 0;
    for (float s : a) {
        ASSERT_GE(s, -0.25f);
        ASSERT_LT(s, 0.25f);
        sum += s;
        squares += double(s) * s;
    }
    const double mean = sum / a.size();
    EXPECT_NEAR(mean, 0.0, 0.005);  // about 7 standard errors
    EXPECT_NEAR(squares / a.size() - mean * mean, 0.0625 / 3, 0.0625 / 3 * 0.05);
}

TEST(ToolRender, FilterLowpassOfDcSettlesAtTheInput) {
    if (!Exists(SvfPath())) GTEST_SKIP() << "state_variable_filter not built";
    TempDir dir;
    // 3 V of DC streaming for one second into a 440 Hz filter with Q 0.707:
    // the low-pass passes DC whole, high-pass and band-pass block it, and the
    // band-reject (low + high) passes it.
    WriteWav(dir / "dc.wav", std::vector<float>(44100, 0.3f), 44100);
    WriteText(dir / "patch.json", R"({
      "sample_rate": 44100, "block_size": 256, "length": {"samples": 44100},
      "instances": {"svf": {"module": "state_variable_filter.vxm",
                            "pins": {"Pitch": 5, "Reso is": "Q", "Resonance": 0.707}}},
      "inputs": {"svf.Signal": {"wav": "dc.wav"}},
      "record": ["svf.Lowpass", "svf.Highpass", "svf.Bandpass", "svf.Bandreject"]})");
    const ToolResult r =
        RunTool({"render", dir / "patch.json", "--modules", VX_MODULE_DIR, "-o", dir / "out"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const struct {
        const char* file;
        float settles_at;
    } cases[] = {{"svf.Lowpass.wav", 0.3f},
                 {"svf.Highpass.wav", 0.0f},
                 {"svf.Bandpass.wav", 0.0f},
                 {"svf.Bandreject.wav", 0.3f}};
    for (const auto& c : cases) {
        const Sound out = ReadWav(dir / "out/" + c.file);
        ASSERT_EQ(out.samples.size(), 44100u) << c.file;
        EXPECT_NEAR(out.samples.back(), c.settles_at, 1e-4) << c.file;
    }
}

TEST(ToolRender, ExamplePatchRenders) {
    if (!Exists(SvfPath())) GTEST_SKIP() << "state_variable_filter not built";
    TempDir dir;
    const ToolResult r = RunTool({"render", std::string(VX_EXAMPLES_DIR) + "/typical_road.json",
                                  "--modules", VX_MODULE_DIR, "-o", dir / "out"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> files = {"svf.Bandpass.wav", "svf.Bandreject.wav",
                                            "svf.Highpass.wav", "svf.Lowpass.wav"};
    EXPECT_EQ(FolderNames(dir / "out"), files);
    EXPECT_EQ(Lines(r.out).size(), 4u) << r.out;
    for (const std::string& f : files) {
        const Sound out = ReadWav(dir / "out/" + f);
        EXPECT_EQ(out.samples.size(), 88200u) << f;  // two seconds at 44.1 kHz
        // A filtered saw of 5 V: neither silent nor blown up.
        double peak = 0;
        for (float s : out.samples) peak = std::max(peak, double(std::fabs(s)));
        EXPECT_GT(peak, 0.05) << f;
        EXPECT_LT(peak, 2.0) << f;
    }
}

// Where the files go: -o, else the patch's "output" (relative to the patch),
// else renders/<patch name>/ beside the patch.
TEST(ToolRender, OutputFolderRules) {
    const struct {
        const char* why;
        bool give_o;
        const char* output_field;
        const char* expected_folder;  // relative to the test folder
    } cases[] = {
        {"-o wins over the patch's output", true, "renders", "o"},
        {"the patch's output, relative to the patch", false, "renders", "patches/renders"},
        {"renders/<patch name>/ beside the patch", false, nullptr, "patches/renders/p"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::create_directory(dir / "patches");
        const std::string rest =
            c.output_field ? std::string(R"(, "output": ")") + c.output_field + "\"" : "";
        FixturePatch patch;
        patch.rest = rest;
        WriteText(dir / "patches/p.json", patch.Text());
        std::vector<std::string> args = {"render", "patches/p.json"};
        if (c.give_o) args.insert(args.end(), {"-o", "o"});
        const ToolResult r = RunTool(args, dir.Path());
        ASSERT_EQ(r.exit_code, 0) << c.why << ": " << r.err;
        const std::string expected = std::string(c.expected_folder) + "/f.Out.wav";
        EXPECT_TRUE(Exists(dir / expected)) << c.why;
        EXPECT_EQ(r.out, "wrote " + expected + "\n") << c.why;
    }
}

// A render into a folder another render is writing into (the test holds
// the lock as that render would) fails at once and changes nothing; the lock
// is the folder's own, no lock file is left.
TEST(ToolRender, SecondRenderIntoALockedFolderFailsAtOnce) {
    TempDir dir;
    WriteText(dir / "p.json", FixturePatch().Text());
    fs::create_directory(dir / "out");
    WriteText(dir / "out/f.Out.wav", "earlier");
    const std::vector<std::string> before = Snapshot(dir.Path());
    {
        const int folder = open((dir / "out").c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(folder, 0);
        ASSERT_EQ(flock(folder, LOCK_EX | LOCK_NB), 0);
        const ToolResult r = RunTool({"render", dir / "p.json", "-o", dir / "out"});
        close(folder);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "error: " + (dir / "p.json") + ": output: " + (dir / "out") +
                             ": another vxhost render is writing here\n");
        EXPECT_EQ(Snapshot(dir.Path()), before);
    }
    const ToolResult r = RunTool({"render", dir / "p.json", "-o", dir / "out"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{"f.Out.wav"});
}

// Patches of one folder rendered without -o or "output" each write into a
// folder named after the patch file, less ".json", and keep each other's
// files: each patch's gain shows in its own file (the saw starts at -5 V, the
// sample -0.5). A name that would leave renders/ keeps its whole file name.
TEST(ToolRender, PatchesOfOneFolderRenderIntoFoldersOfTheirOwn) {
    const struct {
        const char* file;
        const char* folder;  // under renders/
    } cases[] = {
        {"p.json", "p"},
        {"q.json", "q"},
        {"my.sweep.json", "my.sweep"},  // only the last ".json" goes
        {"plain", "plain"},              // no ".json" to take off
        {"x.json.txt", "x.json.txt"},
        {".json", ".json"},              // "" would be renders/ itself
        {"..json", "..json"},            // "." likewise
        {"...json", "...json"},          // ".." would be the patch's folder
    };
    TempDir dir;
    int gain = 0;
    for (const auto& c : cases) {
        FixturePatch patch;
        patch.pins = R"("Gain": )" + std::to_string(++gain);
        patch.inputs = R"("f.In": {"saw": {"hz": 480, "volts": 5}})";
        WriteText(dir / c.file, patch.Text());
    }
    gain = 0;
    for (const auto& c : cases) {
        const ToolResult r = RunTool({"render", c.file}, dir.Path());
        ASSERT_EQ(r.exit_code, 0) << c.file << ": " << r.err;
        const std::string expected = std::string("renders/") + c.folder + "/f.Out.wav";
        EXPECT_EQ(r.out, "wrote " + expected + "\n") << c.file;
        const Sound out = ReadWav(dir / expected);
        ASSERT_FALSE(out.samples.empty()) << c.file;
        EXPECT_EQ(out.samples[0], -0.5f * float(++gain)) << c.file;
    }
    // Nothing else was written: every render went to its own folder.
    std::vector<std::string> folders;
    for (const auto& c : cases) folders.push_back(c.folder);
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(FolderNames(dir / "renders"), folders);
}

TEST(ToolRender, RelativeModuleFoundInModulesFolderOrNextToThePatch) {
    FixturePatch patch;
    patch.module = "fixture_module.vxm";
    {
        SCOPED_TRACE("in the --modules folder");
        TempDir dir;
        WriteText(dir / "p.json", patch.Text());
        const ToolResult r = RunTool({"render", dir / "p.json", "--modules", VX_FIXTURE_DIR});
        EXPECT_EQ(r.exit_code, 0) << r.err;
    }
    {
        SCOPED_TRACE("next to the patch");
        TempDir dir;
        WriteText(dir / "p.json", patch.Text());
        fs::copy_file(FixturePath(), dir / "fixture_module.vxm");
        fs::create_directory(dir / "empty");
        const ToolResult r = RunTool({"render", dir / "p.json", "--modules", dir / "empty"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
    }
}

// Without --modules, a relative module is found in the modules folder of the
// build the tool belongs to, then in the folders of VXHOST_MODULES; when it
// is nowhere, the error names every folder looked in.
TEST(ToolRender, RelativeModuleFoundInTheBuildOrOnTheSearchPath) {
    {
        SCOPED_TRACE("in the build's modules folder");
        if (!Exists(SvfPath())) GTEST_SKIP() << "state_variable_filter not built";
        TempDir dir;
        FixturePatch patch;
        patch.module = "state_variable_filter.vxm";
        patch.inputs = R"("svf.Signal": {"saw": {"hz": 100, "volts": 1}})";
        WriteText(dir / "p.json", R"({"length": {"samples": 64}, "instances": {"svf": {"module":
            "state_variable_filter.vxm"}}, "record": ["svf.Lowpass"]})");
        const ToolResult r = RunTool({"render", dir / "p.json"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "wrote " + (dir / "renders/p/svf.Lowpass.wav") + "\n");
    }
    FixturePatch patch;
    patch.module = "fixture_module.vxm";
    {
        SCOPED_TRACE("on VXHOST_MODULES");
        TempDir dir;
        WriteText(dir / "p.json", patch.Text());
        RunOptions options;
        options.environment = {"VXHOST_MODULES=" + (dir / "none") + "::" + VX_FIXTURE_DIR};
        const ToolResult r = RunTool({"render", dir / "p.json"}, options);
        EXPECT_EQ(r.exit_code, 0) << r.err;
    }
    {
        SCOPED_TRACE("nowhere");
        TempDir dir;
        WriteText(dir / "p.json", patch.Text());
        RunOptions options;
        options.environment = {"VXHOST_MODULES=" + (dir / "one") + ":" + (dir / "two")};
        fs::create_directory(dir / "given");
        const ToolResult r =
            RunTool({"render", dir / "p.json", "--modules", dir / "given"}, options);
        EXPECT_EQ(r.exit_code, 1);
        const std::string build_modules = fs::path(VX_MODULE_DIR).lexically_normal().string();
        EXPECT_EQ(r.err, "error: " + (dir / "p.json") +
                             ": instances.f.module: \"fixture_module.vxm\" not found in \"" +
                             (dir / "given") + "\", \"" + dir.Path() + "\", \"" + build_modules +
                             "\", \"" + (dir / "one") + "\" or \"" + (dir / "two") +
                             "\" (give its folder with --modules or in VXHOST_MODULES)\n");
    }
}

// Only a regular file is read as a patch: a FIFO would be waited on forever.
TEST(ToolRender, PatchThatIsNotARegularFileIsOneErrorLine) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0644), 0);
    fs::create_directory(dir / "folder.json");
    for (const char* name : {"pipe.json", "folder.json"}) {
        const ToolResult r = RunTool({"render", dir / name});
        EXPECT_EQ(r.exit_code, 1) << name;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "error: " + (dir / name) + ": " +
                             (name[0] == 'p' ? "a FIFO" : "a folder") + ", not a regular file\n");
    }
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"folder.json", "pipe.json"}));
}

// A WAV holding a NaN or an infinity is fed as it is (modules must cope);
// the tool warns once, naming the file and the first such frame.
TEST(ToolRender, WavWithNonNumbersIsFedWithAWarning) {
    TempDir dir;
    std::vector<float> in(64, 0.25f);
    in[12] = std::nanf("");
    in[20] = INFINITY;
    WriteWav(dir / "in.wav", in, 48000);
    FixturePatch patch;
    patch.pins = R"("Gain": 1)";
    patch.inputs = R"("f.In": {"wav": "in.wav"})";
    WriteText(dir / "p.json", patch.Text());
    const ToolResult r = RunTool({"render", dir / "p.json", "-o", dir / "out"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "warning: " + (dir / "in.wav") +
                         ": frame 12 is not a number (NaN); fed to f.In as it is\n");
    const Sound out = ReadWav(dir / "out/f.Out.wav");
    ASSERT_EQ(out.samples.size(), 64u);
    EXPECT_TRUE(std::isnan(out.samples[12]));
    EXPECT_EQ(out.samples[20], INFINITY);
}

// Only the frames the render takes are read from an input WAV: a NaN past
// them draws no warning, and a file far too long to hold in memory (a sparse
// float WAV of 2^28 frames, 1 GB, the most a read may take being 2^27
// samples) renders from its first frames.
TEST(ToolRender, WavLongerThanTheRenderIsReadOnlyAsFarAsItGoes) {
    TempDir dir;
    std::vector<float> in(200, 0.25f);
    in[64] = std::nanf("");
    WriteWav(dir / "nan_tail.wav", in, 48000);

    // 64 frames of 0.5, then a tail of zeros that exists only as a size.
    constexpr uint32_t kFrames = uint32_t(1) << 28;
    WriteWav(dir / "huge.wav", std::vector<float>(64, 0.5f), 48000);
    {
        const Sound written = ReadWav(dir / "huge.wav");
        ASSERT_EQ(written.samples.size(), 64u);
    }
    // Patch the sizes in the header (RIFF, "fact" when there, "data") and
    // extend the file to hold them.
    std::string bytes = ReadText(dir / "huge.wav");
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    auto put32 = [&bytes](size_t at, uint32_t v) {
        for (int b = 0; b < 4; ++b) bytes[at + b] = char((v >> (8 * b)) & 0xFF);
    };
    put32(data + 4, 4 * kFrames);
    put32(4, uint32_t(data + 8 + 4 * uint64_t(kFrames) - 8));
    const size_t fact = bytes.find("fact");
    if (fact != std::string::npos && fact < data) put32(fact + 8, kFrames);
    WriteText(dir / "huge.wav", bytes);
    ASSERT_EQ(truncate((dir / "huge.wav").c_str(), off_t(data + 8) + off_t(4) * kFrames), 0);

    for (const auto& [file, first] : {std::pair<const char*, float>{"nan_tail.wav", 0.25f},
                                      {"huge.wav", 0.5f}}) {
        SCOPED_TRACE(file);
        FixturePatch patch;
        patch.pins = R"("Gain": 1)";
        patch.inputs = std::string(R"("f.In": {"wav": ")") + file + "\"}";
        WriteText(dir / "p.json", patch.Text());
        const ToolResult r = RunTool({"render", dir / "p.json", "-o", dir / "out"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const Sound out = ReadWav(dir / "out/f.Out.wav");
        EXPECT_EQ(out.samples, std::vector<float>(64, first));
    }
}

// Pin names may hold spaces or '/'; the file name keeps [A-Za-z0-9._-] only.
TEST(ToolRender, RecordedFileNamedAfterInstanceAndPinSanitised) {
    TempDir dir;
    FixturePatch patch;
    patch.record = R"("f.Extra In", "f.#2")";  // "#2" is "Out" by its table index
    WriteText(dir / "p.json", patch.Text());
    const ToolResult r = RunTool({"render", dir / "p.json", "-o", dir / "out"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(FolderNames(dir / "out"), (std::vector<std::string>{"f.Extra_In.wav", "f.Out.wav"}));
}

TEST(ToolOutputName, SanitiseKeepsOnlyPortableCharacters) {
    const struct {
        const char* name;
        const char* expected;
        const char* why;
    } cases[] = {
        {"svf.Lowpass", "svf.Lowpass", "letters and dots stay"},
        {"a-b_c.9", "a-b_c.9", "'-', '_' and digits stay"},
        {"f.Extra In", "f.Extra_In", "a space"},
        {"x.1 Volt/kHz", "x.1_Volt_kHz", "a slash would open a folder"},
        {"x.../../etc", "x..._.._etc", "no path separator survives"},
        {"x.a\\b:c*d", "x.a_b_c_d", "backslash and other punctuation"},
        {"x.\xc3\xa9", "x.__", "each byte of a non-ASCII character"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vxtool::SanitiseFileName(c.name), c.expected) << c.why;
    EXPECT_EQ(vxtool::OutputFileName("svf", "Freq Scale"), "svf.Freq_Scale.wav");
}

}  // namespace
}  // namespace tooltest
