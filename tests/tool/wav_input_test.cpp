// WAV input in a form our writer never makes: a chunk of odd size, which
// RIFF follows with one pad byte so that the next chunk starts at an even
// offset. The files are built here byte by byte (16-bit PCM, mono, 8000 Hz),
// read with the tool's reader (ReadSoundFile), and checked for the samples
// they hold or the error that refuses them: a file cut short after the odd
// chunk is found truncated only when the reader's own walk over the chunks
// steps over the pad byte.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_error.h"
#include "tool_harness.h"
#include "wav_io.h"

namespace tooltest {
namespace {

void PutLittle(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

// A chunk: its id, its size, its body and, when padded, a zero byte after
// an odd body.
std::string Chunk(const char* id, const std::string& body, bool padded = true) {
    std::string out(id, 4);
    PutLittle(out, static_cast<uint32_t>(body.size()), 4);
    out += body;
    if (padded && body.size() % 2 == 1) out += '\0';
    return out;
}

std::string Fmt(int bits = 16) {
    std::string body;
    PutLittle(body, 1, 2);                // PCM
    PutLittle(body, 1, 2);                // mono
    PutLittle(body, 8000, 4);             // frames per second
    PutLittle(body, 8000 * bits / 8, 4);  // bytes per second
    PutLittle(body, bits / 8, 2);         // bytes per frame
    PutLittle(body, bits, 2);             // bits per sample
    return Chunk("fmt ", body);
}

// The sample values of the data chunk; read as floats they are v / 32768.
const std::vector<int16_t> kFrames = {-32768, -3000, -1, 0, 1, 2500, 12345, 32767};

std::string Data() {
    std::string body;
    for (int16_t v : kFrames) PutLittle(body, static_cast<uint16_t>(v), 2);
    return Chunk("data", body);
}

const std::string kOdd = Chunk("note", "abc");  // 8 + 3 bytes and the pad byte

std::string Riff(const std::string& chunks) {
    std::string out("RIFF");
    PutLittle(out, static_cast<uint32_t>(4 + chunks.size()), 4);
    return out + "WAVE" + chunks;
}

// What reading a file gives: its frames, or the error after its path.
struct Outcome {
    std::vector<float> frames;
    std::string error;
};

Outcome Read(const TempDir& dir, const std::string& bytes) {
    const std::string path = dir / "in.wav";
    WriteText(path, bytes);
    Outcome outcome;
    try {
        outcome.frames = vxtool::ReadSoundFile(path).samples;
    } catch (const vxtool::ToolError& e) {
        const std::string what = e.what();
        outcome.error = what.rfind(path + ": ", 0) == 0 ? what.substr(path.size() + 2) : what;
    }
    return outcome;
}

std::vector<float> Expected(size_t count) {
    std::vector<float> frames;
    for (size_t i = 0; i < count; ++i) frames.push_back(kFrames[i] / 32768.0f);
    return frames;
}

TEST(WavInput, AnOddChunkIsSteppedOverWithItsPadByte) {
    TempDir dir;
    const std::string fmt = Fmt(), data = Data();
    // The odd chunk before the fmt chunk, between fmt and data, and after
    // data: the file reads, every frame.
    for (const std::string& file :
         {Riff(kOdd + fmt + data), Riff(fmt + kOdd + data), Riff(fmt + data + kOdd)}) {
        const Outcome read = Read(dir, file);
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.frames, Expected(kFrames.size()));
    }
}

TEST(WavInput, CutAfterAnOddChunkIsRefused) {
    TempDir dir;
    const std::string fmt = Fmt(), data = Data();
    const std::string no_data = "cannot read: Error in WAV file. No 'data' chunk marker.";
    const std::string cut = "truncated: its header declares 8 frames, 5 could be read";
    struct Row {
        const char* what;
        std::string bytes;
        std::string error;
    };
    const std::string before_data = Riff(fmt + kOdd + data);
    const size_t odd_body = 12 + fmt.size() + 8;  // where "abc" starts
    const Row rows[] = {
        // The data chunk declares 8 frames and holds 5: found only by a walk
        // that steps over the pad byte to reach it.
        {"cut inside data after the odd chunk", before_data.substr(0, before_data.size() - 6),
         cut},
        {"cut inside data, the odd chunk first",
         Riff(kOdd + fmt + data).substr(0, before_data.size() - 6), cut},
        {"cut inside the odd chunk", before_data.substr(0, odd_body + 1), no_data},
        {"cut before the pad byte", before_data.substr(0, odd_body + 3), no_data},
        {"cut after the pad byte", before_data.substr(0, odd_body + 4), no_data},
        // Without its pad byte the next chunk starts one byte early, where
        // no reader looks for it.
        {"pad byte left out before data", Riff(fmt + Chunk("note", "abc", false) + data), no_data},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome read = Read(dir, row.bytes);
        EXPECT_EQ(read.frames, std::vector<float>{});
        EXPECT_EQ(read.error, row.error);
    }
}

TEST(WavInput, OneByteFramesAndADataSizeLeftOpen) {
    TempDir dir;
    // 8-bit frames, unsigned around 128: the high bytes of kFrames. Cut
    // inside the data they are found truncated as 16-bit ones are.
    std::string bytes;
    for (int16_t v : kFrames) bytes += static_cast<char>((v >> 8) + 128);
    const std::string eight = Riff(Fmt(8) + kOdd + Chunk("data", bytes));
    const Outcome cut = Read(dir, eight.substr(0, eight.size() - 3));
    EXPECT_EQ(cut.error, "truncated: its header declares 8 frames, 5 could be read");
    const Outcome whole = Read(dir, eight);
    ASSERT_EQ(whole.frames.size(), kFrames.size());
    for (size_t i = 0; i < kFrames.size(); ++i)
        EXPECT_EQ(whole.frames[i], (kFrames[i] >> 8) / 128.0f) << i;
    // A data size left open (0xFFFFFFFF, as streaming writers leave it)
    // declares nothing: the frames there are read.
    std::string open = Riff(Fmt() + kOdd + Data());
    open.replace(open.size() - 2 * kFrames.size() - 4, 4, std::string(4, '\xFF'));
    const Outcome streamed = Read(dir, open);
    EXPECT_EQ(streamed.error, "");
    EXPECT_EQ(streamed.frames, Expected(kFrames.size()));
}

TEST(WavInput, AnOddLastChunkWithoutItsPadByteReads) {
    // RIFF pads every odd chunk, the last one too; a file that ends right
    // after an odd last chunk has lost only the pad byte, which places no
    // chunk: every chunk and every frame is there, and the file reads.
    TempDir dir;
    const Outcome read = Read(dir, Riff(Fmt() + Data() + Chunk("note", "abc", false)));
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.frames, Expected(kFrames.size()));
}

}  // namespace
}  // namespace tooltest
