#include "wav_io.h"

#include <sndfile.h>
#include <unistd.h>

#include "tool_error.h"

namespace vxtool {

SoundFile ReadSoundFile(const std::string& path) {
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
