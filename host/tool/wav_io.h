// Sound files: read through libsndfile, written as float WAVs by our own
// writer. Samples are floats as the host carries them (1.0 = 10 V): a
// file's full scale is 1.0, and float files are read and written unscaled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxtool {

struct SoundFile {
    int32_t sample_rate = 0;
    int32_t channels = 0;
    std::vector<float> samples;  // the frames, channels interleaved
};

// Reads a sound file (WAV of any sample format libsndfile reads): its first
// max_frames frames, or all of them when max_frames is negative; the frames
// past them are not read. Throws ToolError "<path>: <why>".
SoundFile ReadSoundFile(const std::string& path, int64_t max_frames = -1);

// A mono 32-bit float WAV written as a render goes: each block is appended
// as it comes (at most kBufferBytes wait in memory), and the header's sizes
// are filled in when the file is finished, so that a file of any length the
// format takes is written in little memory. The samples are stored as they
// are: little-endian floats, unclipped.
//
// The file is the form readers expect of a WAV whose samples are not integer
// PCM: the RIFF header, an 18-byte "fmt " chunk (format 3, IEEE float, with
// its extension size cbSize 0), a "fact" chunk holding the frame count, then
// the "data" chunk, and nothing else. The extensible format (tag 0xFFFE
// with a subformat GUID) would carry the same, but it exists for channel
// masks and sample widths a mono float file does not have, and not every
// reader of float WAVs takes it; the plain float tag is read everywhere.
// Without any time stamp, one render always gives the same bytes.
class FloatWavWriter {
public:
    // The most frames a file holds: the RIFF size (what follows its first
    // 8 bytes, the 50 bytes of header after them and the data) is a
    // 32-bit word, so 50 + 4 x frames <= 0xFFFFFFFF.
    static constexpr int64_t kMaxFrames = (int64_t(0xFFFFFFFF) - 50) / 4;
    static constexpr size_t kBufferBytes = 64 * 1024;

    // Writes the header into the file open at fd, which it takes over;
    // shown_as names the file in errors. Throws ToolError
    // "<shown_as>: cannot write: <why>".
    FloatWavWriter(int fd, std::string shown_as, int32_t sample_rate);
    // Closes the file, finished or not.
    ~FloatWavWriter();
    FloatWavWriter(const FloatWavWriter&) = delete;
    FloatWavWriter& operator=(const FloatWavWriter&) = delete;

    // Appends count samples. Throws ToolError (also past kMaxFrames).
    void Append(const float* samples, size_t count);
    // Writes what waits, then the sizes into the header, and closes the
    // file. Throws ToolError.
    void Finish();

private:
    void Flush();
    // Writes bytes at offset (-1: at the end of what is written).
    void WriteAt(const unsigned char* bytes, size_t size, int64_t offset);
    [[noreturn]] void Fail(const std::string& why) const;

    int m_fd = -1;
    std::string m_shown_as;
    int32_t m_sample_rate = 0;
    int64_t m_frames = 0;
    std::vector<unsigned char> m_buffer;
};

}  // namespace vxtool
