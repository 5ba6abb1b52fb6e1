// The WAV files `vxhost render` writes: their bytes chunk by chunk, read
// back by an independent reader (sox) without a word, the same bytes from
// the same patch, and written as the render goes, so that a render longer
// than the tool's memory would hold fits.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tool_error.h"
#include "tool_harness.h"
#include "wav_io.h"

namespace tooltest {
namespace {

uint32_t Little32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return v;
}
uint32_t Little16(const std::string& bytes, size_t at) {
    return static_cast<unsigned char>(bytes.at(at)) |
           uint32_t(static_cast<unsigned char>(bytes.at(at + 1))) << 8;
}

struct Chunk {
    std::string id;
    std::string body;
};

// The chunks after "RIFF" <size> "WAVE", in file order; fails the test when
// the RIFF size is not the file's size less 8 or a chunk runs past the end.
std::vector<Chunk> ReadChunks(const std::string& file) {
    std::vector<Chunk> chunks;
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(file.substr(8, 4), "WAVE");
    EXPECT_EQ(Little32(file, 4), file.size() - 8);
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = Little32(file, at + 4);
        if (at + 8 + size > file.size()) {
            ADD_FAILURE() << "chunk " << file.substr(at, 4) << " runs past the end";
            break;
        }
        chunks.push_back(Chunk{file.substr(at, 4), file.substr(at + 8, size)});
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// A fixture "f" whose "In" is the WAV in.wav, at 48000 Hz; "Out" = "In" x "Gain".
std::string FixturePatch(const std::string& gain, int64_t samples, const std::string& record) {
    return R"({"sample_rate": 48000, "block_size": 64, "length": {"samples": )" +
           std::to_string(samples) + R"(}, "instances": {"f": {"module": ")" + FixturePath() +
           R"(", "pins": {"Gain": )" + gain + R"(}}}, "inputs": {"f.In": {"wav": "in.wav"}},
           "record": [)" + record + "]}";
}

// The header is the float form readers expect: an 18-byte fmt chunk of format
// 3 (IEEE float) with cbSize 0, a fact chunk with the frame count, then the
// data, and no other chunk (no PEAK chunk with its time stamp). The samples
// are little-endian floats, as the module made them: beyond full scale too.
TEST(ToolWavOutput, HeaderIsFloatFmtFactAndDataOnly) {
    TempDir dir;
    // Gain 1: "Out" is "In". The bytes of each float by hand (sign, exponent,
    // mantissa), least significant first.
    const std::vector<float> in = {1.5f, -3.0f, 0.25f, 0.0f, 100.0f};
    const std::string expected_data("\x00\x00\xC0\x3F"   // 1.5 = 0x3FC00000
                                    "\x00\x00\x40\xC0"   // -3 = 0xC0400000
                                    "\x00\x00\x80\x3E"   // 0.25 = 0x3E800000
                                    "\x00\x00\x00\x00"   // 0
                                    "\x00\x00\xC8\x42",  // 100 = 0x42C80000
                                    20);
    WriteWav(dir / "in.wav", in, 48000);
    WriteText(dir / "patch.json", FixturePatch("1", 5, R"("f.Out")"));
    const ToolResult r = RunTool({"render", dir / "patch.json", "-o", dir / "out"});
    ASSERT_EQ(r.exit_code, 0) << r.err;

    const std::string file = ReadText(dir / "out/f.Out.wav");
    const std::vector<Chunk> chunks = ReadChunks(file);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].id, "fmt ");
    ASSERT_EQ(chunks[0].body.size(), 18u);
    const std::string& fmt = chunks[0].body;
    EXPECT_EQ(Little16(fmt, 0), 3u);                  // WAVE_FORMAT_IEEE_FLOAT
    EXPECT_EQ(Little16(fmt, 2), 1u);                  // channels
    EXPECT_EQ(Little32(fmt, 4), 48000u);              // samples per second
    EXPECT_EQ(Little32(fmt, 8), 48000u * 4);          // bytes per second
    EXPECT_EQ(Little16(fmt, 12), 4u);                 // block alignment
    EXPECT_EQ(Little16(fmt, 14), 32u);                // bits per sample
    EXPECT_EQ(Little16(fmt, 16), 0u);                 // cbSize
    EXPECT_EQ(chunks[1].id, "fact");
    ASSERT_EQ(chunks[1].body.size(), 4u);
    EXPECT_EQ(Little32(chunks[1].body, 0), 5u);       // frames
    EXPECT_EQ(chunks[2].id, "data");
    EXPECT_EQ(chunks[2].body, expected_data);
    EXPECT_EQ(file.size(), 12u + 8 + 18 + 8 + 4 + 8 + 20);
}

// sox, an independent reader, takes every file without a warning (it warns
// "wave header missing extended part of fmt chunk" of a float fmt chunk of
// 16 bytes) and reads the samples and the peak the render made.
TEST(ToolWavOutput, SoxReadsTheFilesWithoutAWarning) {
    TempDir dir;
    std::vector<float> in(1000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(i % 100) / 200.0f;  // 0 to 0.495
    WriteWav(dir / "in.wav", in, 48000);
    WriteText(dir / "patch.json", FixturePatch("2", 1000, R"("f.Out", "f.In")"));
    const ToolResult r = RunTool({"render", dir / "patch.json", "-o", dir / "out"});
    ASSERT_EQ(r.exit_code, 0) << r.err;

    const struct {
        const char* file;
        const char* peak;  // sox's "Maximum amplitude", to its printed digits
    } cases[] = {{"f.In.wav", "0.495000"}, {"f.Out.wav", "0.990000"}};
    for (const auto& c : cases) {
        const std::string path = dir / "out/" + c.file;
        const ToolResult info = RunProgram({"sox", "--i", path});
        ASSERT_NE(info.exit_code, 127) << "sox is not installed (scripts/setup.sh installs it)";
        EXPECT_EQ(info.exit_code, 0) << c.file << ": " << info.err;
        EXPECT_EQ(info.err, "") << c.file;
        EXPECT_NE(info.out.find("Sample Encoding: 32-bit Floating Point PCM"), std::string::npos)
            << info.out;
        EXPECT_EQ(RunProgram({"sox", "--i", "-s", path}).out, "1000\n") << c.file;

        // stat prints its table on standard error; sox's own warnings there
        // start with "sox WARN" (failures "sox FAIL").
        const ToolResult stat = RunProgram({"sox", path, "-n", "stat"});
        EXPECT_EQ(stat.exit_code, 0) << c.file << ": " << stat.err;
        EXPECT_EQ(stat.err.find("sox "), std::string::npos) << c.file << ": " << stat.err;
        EXPECT_NE(stat.err.find("Samples read:              1000"), std::string::npos) << stat.err;
        EXPECT_NE(stat.err.find(std::string("Maximum amplitude:     ") + c.peak),
                  std::string::npos)
            << stat.err;
    }
}

// Rendering the same patch again gives the same bytes, even in another
// second of the clock (a time stamp in the file would differ).
TEST(ToolWavOutput, SamePatchGivesTheSameBytes) {
    TempDir dir;
    std::vector<float> in(300);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(i) / 150.0f - 1.0f;
    WriteWav(dir / "in.wav", in, 48000);
    WriteText(dir / "patch.json", FixturePatch("3", 300, R"("f.Out")"));
    ASSERT_EQ(RunTool({"render", dir / "patch.json", "-o", dir / "one"}).exit_code, 0);
    const std::time_t first = std::time(nullptr);
    while (std::time(nullptr) == first) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(RunTool({"render", dir / "patch.json", "-o", dir / "two"}).exit_code, 0);
    const std::string one = ReadText(dir / "one/f.Out.wav");
    EXPECT_EQ(one.size(), 58u + 300 * 4);
    EXPECT_EQ(one, ReadText(dir / "two/f.Out.wav"));
}

// Recorded outputs go to their files block by block: 2^23 samples of two
// outputs (64 MB of floats, were they kept) render in a 32 MB address space,
// every sample in its file.
TEST(ToolWavOutput, LongRenderFitsInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the limit";
#endif
    TempDir dir;
    constexpr int64_t kSamples = int64_t(1) << 23;
    // No input: "In" holds its default 0.5 (5 V), "Out" = 0.5 x 2.5.
    WriteText(dir / "patch.json",
              R"({"block_size": 64, "length": {"samples": )" + std::to_string(kSamples) +
                  R"(}, "instances": {"f": {"module": ")" + FixturePath() +
                  R"("}}, "record": ["f.Out", "f.In"]})");
    RunOptions options;
    options.address_space_limit = size_t(32) << 20;
    const ToolResult r = RunTool({"render", dir / "patch.json", "-o", dir / "out"}, options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const struct {
        const char* file;
        float last;
    } cases[] = {{"f.Out.wav", 1.25f}, {"f.In.wav", 0.5f}};
    for (const auto& c : cases) {
        const std::string file = ReadText(dir / "out/" + c.file);
        ASSERT_EQ(file.size(), 58u + size_t(kSamples) * 4) << c.file;
        EXPECT_EQ(Little32(file, 54), uint32_t(kSamples) * 4) << c.file;  // data size
        float last = 0.0f;
        const uint32_t bits = Little32(file, file.size() - 4);
        std::memcpy(&last, &bits, 4);
        EXPECT_EQ(last, c.last) << c.file;
    }
}

// The writer hands its samples to the file as they come: at most
// kBufferBytes wait in memory at any time.
TEST(ToolWavWriter, FileGrowsAsBlocksAreAppended) {
    TempDir dir;
    const std::string path = dir / "grow.wav";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    vxtool::FloatWavWriter wav(fd, path, 44100);
    const std::vector<float> block(64, 0.25f);
    size_t appended = 0;
    for (int i = 0; i < 3000; ++i) {  // 768000 bytes: many times the buffer
        wav.Append(block.data(), block.size());
        appended += block.size() * 4;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        ASSERT_GE(size_t(st.st_size) + vxtool::FloatWavWriter::kBufferBytes, 58 + appended) << i;
    }
    wav.Finish();
    EXPECT_EQ(ReadWav(path).samples.size(), 3000u * 64);
}

// A WAV's RIFF size (the file less its first 8 bytes: 50 header bytes and 4
// per sample) is a 32-bit word: 1073741811 samples fill it to 0xFFFFFFFE,
// one more would pass 0xFFFFFFFF. The writer refuses more before writing.
TEST(ToolWavWriter, HoldsAtMostWhatTheRiffSizeCounts) {
    EXPECT_EQ(vxtool::FloatWavWriter::kMaxFrames, 1073741811);
    TempDir dir;
    const std::string path = dir / "full.wav";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    vxtool::FloatWavWriter wav(fd, path, 44100);
    const float one = 0.5f;
    wav.Append(&one, 1);
    // Refused from the count alone: the samples are never read.
    EXPECT_THROW(wav.Append(&one, size_t(vxtool::FloatWavWriter::kMaxFrames)), vxtool::ToolError);
    wav.Finish();
    EXPECT_EQ(ReadWav(path).samples, std::vector<float>{0.5f});
}

}  // namespace
}  // namespace tooltest
