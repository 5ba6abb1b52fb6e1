#include "wav_io.h"

#include <sndfile.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "regular_file.h"
#include "stop_signals.h"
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

void PutLittle16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void PutLittle32(unsigned char* p, uint32_t v) {
    PutLittle16(p, v);
    PutLittle16(p + 2, v >> 16);
}

constexpr size_t kHeaderBytes = 58;  // RIFF 12, fmt 8 + 18, fact 8 + 4, data 8

// The header of a file of frames mono float samples.
std::array<unsigned char, kHeaderBytes> FloatWavHeader(int32_t sample_rate, int64_t frames) {
    const uint32_t data_bytes = static_cast<uint32_t>(frames * 4);
    std::array<unsigned char, kHeaderBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    PutLittle32(&h[4], static_cast<uint32_t>(kHeaderBytes - 8) + data_bytes);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    PutLittle32(&h[16], 18);
    PutLittle16(&h[20], 3);  // WAVE_FORMAT_IEEE_FLOAT
    PutLittle16(&h[22], 1);  // channels
    PutLittle32(&h[24], static_cast<uint32_t>(sample_rate));
    PutLittle32(&h[28], static_cast<uint32_t>(sample_rate) * 4);  // bytes per second
    PutLittle16(&h[32], 4);                                       // block alignment
    PutLittle16(&h[34], 32);                                      // bits per sample
    PutLittle16(&h[36], 0);                                       // cbSize: no extension
    std::memcpy(&h[38], "fact", 4);
    PutLittle32(&h[42], 4);
    PutLittle32(&h[46], static_cast<uint32_t>(frames));
    std::memcpy(&h[50], "data", 4);
    PutLittle32(&h[54], data_bytes);
    return h;
}

}  // namespace

SoundFile ReadSoundFile(const std::string& path, int64_t max_frames) {
    RequireRegularFile(path);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) throw ToolError(path + ": cannot read: " + sf_strerror(nullptr));
    const sf_count_t frames =
        max_frames >= 0 && info.frames > max_frames ? sf_count_t(max_frames) : info.frames;
    // A 32-bit process cannot hold much more; refuse before allocating.
    constexpr sf_count_t kMaxSamples = sf_count_t(1) << 27;
    if (frames < 0 || info.channels < 1 || frames > kMaxSamples / info.channels) {
        sf_close(file);
        throw ToolError(path + ": too long to read (at most " + std::to_string(kMaxSamples) +
                        " samples)");
    }
    SoundFile sound;
    sound.sample_rate = info.samplerate;
    sound.channels = info.channels;
    sound.samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, sound.samples.data(), frames);
    const std::string why = sf_strerror(file);
    sf_close(file);
    if (got != frames) throw ToolError(path + ": cannot read: " + why);
    // The file as a whole, also where the frames past max_frames are missing:
    // libsndfile counts the frames that are there.
    const int64_t declared = DeclaredWavFrames(path);
    if (declared > info.frames)
        throw ToolError(path + ": truncated: its header declares " + std::to_string(declared) +
                        " frames, " + std::to_string(info.frames) + " could be read");
    return sound;
}

FloatWavWriter::FloatWavWriter(int fd, std::string shown_as, int32_t sample_rate)
    : m_fd(fd), m_shown_as(std::move(shown_as)), m_sample_rate(sample_rate) {
    m_buffer.reserve(kBufferBytes);
    const auto header = FloatWavHeader(m_sample_rate, 0);  // sizes filled in by Finish
    try {
        WriteAt(header.data(), header.size(), -1);
    } catch (const ToolError&) {
        close(m_fd);
        throw;
    }
}

FloatWavWriter::~FloatWavWriter() {
    if (m_fd >= 0) close(m_fd);
}

void FloatWavWriter::Append(const float* samples, size_t count) {
    if (static_cast<uint64_t>(count) > static_cast<uint64_t>(kMaxFrames - m_frames))
        Fail("longer than a WAV file holds (" + std::to_string(kMaxFrames) + " samples)");
    for (size_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &samples[i], 4);
        unsigned char bytes[4];
        PutLittle32(bytes, bits);
        m_buffer.insert(m_buffer.end(), bytes, bytes + 4);
        if (m_buffer.size() >= kBufferBytes) Flush();
    }
    m_frames += static_cast<int64_t>(count);
}

void FloatWavWriter::Finish() {
    Flush();
    const auto header = FloatWavHeader(m_sample_rate, m_frames);
    WriteAt(header.data(), header.size(), 0);
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0) Fail(std::strerror(errno));
}

void FloatWavWriter::Flush() {
    WriteAt(m_buffer.data(), m_buffer.size(), -1);
    m_buffer.clear();
}

void FloatWavWriter::WriteAt(const unsigned char* bytes, size_t size, int64_t offset) {
    while (size > 0) {
        // A stop signal ends the writing before the next write, or when it
        // interrupted a slow one.
        ThrowIfStopSignalled();
        const ssize_t wrote = offset < 0 ? write(m_fd, bytes, size)
                                         : pwrite(m_fd, bytes, size, static_cast<off_t>(offset));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) Fail(wrote < 0 ? std::strerror(errno) : "nothing written");
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
        if (offset >= 0) offset += wrote;
    }
}

void FloatWavWriter::Fail(const std::string& why) const {
    throw ToolError(m_shown_as + ": cannot write: " + why);
}

}  // namespace vxtool
