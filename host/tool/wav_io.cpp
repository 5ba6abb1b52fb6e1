#include "wav_io.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "regular_file.h"
#include "tool_error.h"

namespace vxtool {

namespace {

uint32_t Little32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The frames a RIFF WAV's header declares (its data chunk's size over the
// block alignment of its fmt chunk); -1 for other files, and for WAVs that
// leave the size open (0 or 0xFFFFFFFF, as streaming writers do). libsndfile
// reads a truncated file without a word, as if it were that short.
int64_t DeclaredWavFrames(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return -1;
    unsigned char head[12];
    if (std::fread(head, 1, 12, file.get()) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return -1;
    uint32_t block_align = 0;
    unsigned char chunk[8];
    while (std::fread(chunk, 1, 8, file.get()) == 8) {
        const uint32_t size = Little32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (block_align == 0 || size == 0 || size == 0xFFFFFFFFu) return -1;
            return size / block_align;
        }
        long skip = static_cast<long>(size + (size & 1));  // chunks are padded to even sizes
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[16];
            if (std::fread(fmt, 1, 16, file.get()) != 16) return -1;
            block_align = uint32_t(fmt[12]) | uint32_t(fmt[13]) << 8;
            skip -= 16;
        }
        if (std::fseek(file.get(), skip, SEEK_CUR) != 0) return -1;
    }
    return -1;
}

}  // namespace

SoundFile ReadSoundFile(const std::string& path) {
    RequireRegularFile(path);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) throw ToolError(path + ": cannot read: " + sf_strerror(nullptr));
    // A 32-bit process cannot hold much more; refuse before allocating.
    constexpr sf_count_t kMaxSamples = sf_count_t(1) << 27;
    if (info.frames < 0 || info.channels < 1 || info.frames > kMaxSamples / info.channels) {
        sf_close(file);
        throw ToolError(path + ": too long to read (at most " + std::to_string(kMaxSamples) +
                        " samples)");
    }
    SoundFile sound;
    sound.sample_rate = info.samplerate;
    sound.channels = info.channels;
    sound.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, sound.samples.data(), info.frames);
    const std::string why = sf_strerror(file);
    sf_close(file);
    if (got != info.frames) throw ToolError(path + ": cannot read: " + why);
    const int64_t declared = DeclaredWavFrames(path);
    if (declared > got)
        throw ToolError(path + ": truncated: its header declares " + std::to_string(declared) +
                        " frames, " + std::to_string(got) + " could be read");
    return sound;
}

void WriteFloatWav(int fd, const std::string& path, const std::vector<float>& samples,
                   int32_t sample_rate) {
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr) {
        close(fd);
        throw ToolError(path + ": cannot write: " + sf_strerror(nullptr));
    }
    const sf_count_t count = static_cast<sf_count_t>(samples.size());
    const sf_count_t wrote = sf_writef_float(file, samples.data(), count);
    const std::string why = sf_strerror(file);
    if (sf_close(file) != 0 || wrote != count)
        throw ToolError(path + ": cannot write: " + why);
}

}  // namespace vxtool
