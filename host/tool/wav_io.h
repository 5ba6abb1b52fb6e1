// Sound files through libsndfile. Samples are floats as the host carries
// them (1.0 = 10 V): a file's full scale is 1.0, and float files are read
// and written unscaled.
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

// Reads a whole sound file (WAV of any sample format libsndfile reads).
// Throws ToolError "<path>: <why>".
SoundFile ReadSoundFile(const std::string& path);

// Writes samples as a mono 32-bit float WAV into the file open at fd, which
// it closes. Throws ToolError naming path.
void WriteFloatWav(int fd, const std::string& path, const std::vector<float>& samples,
                   int32_t sample_rate);

}  // namespace vxtool
