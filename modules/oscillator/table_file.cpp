#include "table_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "crc32.h"
#include "vx_platform/platform.h"
#include "vx_sdk2/regular_file.h"
#include "wave_tables.h"

namespace osc {

namespace {

// One block of the table file.
struct Block {
    void* data;
    size_t count;  // 4-byte values
    // The largest magnitude a value of a wave block can have: each row is
    // divided by its own peak (the parabola by a peak at least its own),
    // which leaves every sample within +-1 exactly (a correctly rounded
    // division of |x| <= m by m cannot exceed 1), then scaled by 0.5 (0.65
    // for the VintageSaw wave); the sine is half of a sine. 0 for the pitch
    // blocks, which are compared with their computed values instead.
    float peak;
};

// The eight blocks in file order. Block 8 held the increments of the last
// rate opened; increments are now kept per instance, and the block is
// written as zeros and read only for the CRC (it was never used).
constexpr size_t kIncrementBlockCount = kPitchTableSize;

void Blocks(WaveTables& t, Block (&blocks)[7]) {
    blocks[0] = {t.saw, kWaveTableSize, 0.5f};
    blocks[1] = {t.vintage_saw, kWaveTableSize, kVintageSawScale};
    blocks[2] = {t.triangle, kWaveTableSize, 0.5f};
    blocks[3] = {t.parabola, kWaveTableSize, 0.5f};
    blocks[4] = {t.sine, kRowSize, 0.5f};
    blocks[5] = {t.frequency, kPitchTableSize, 0.0f};
    blocks[6] = {t.note_row, kPitchTableSize, 0.0f};
}

// Whether every value of a wave block is a number within its peak.
bool WaveBlockValid(const Block& b) {
    const float* values = static_cast<const float*>(b.data);
    for (size_t i = 0; i < b.count; ++i) {
        if (!(std::fabs(values[i]) <= b.peak)) return false;  // false for NaN too
    }
    return true;
}

static_assert(sizeof(float) == 4 && sizeof(int32_t) == 4, "the file holds 4-byte values");
static_assert(4 * (4 * kWaveTableSize + kRowSize + 3 * kPitchTableSize) == kTableFileSize,
              "eight blocks make the file");

// The file is little-endian, as is every machine the deliverables run on.
bool LittleEndian() {
    const uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// The full path of a file in the system directory, backslashes made slashes.
bool SystemFilePath(const char* name, char (&path)[kPathSize]) {
    char directory[kPathSize];
    const uint32_t length = vxp::GetSystemDirectory(directory, kPathSize);
    if (length == 0 || length >= kPathSize) return false;
    const int written = std::snprintf(path, kPathSize, "%s\\%s", directory, name);
    if (written < 0 || static_cast<size_t>(written) >= kPathSize) return false;
    for (size_t i = 0; i < kPathSize && path[i] != '\0'; ++i) {
        if (path[i] == '\\') path[i] = '/';
    }
    return true;
}

// The check file's text as stored: at most kCheckTextSize bytes are kept,
// and a longer file reads as one byte more, so that it matches no text.
// Empty when the file cannot be opened as a regular file.
std::string StoredCheckText(const char* check_path) {
    std::FILE* file = vx::OpenRegularFile(check_path);
    if (file == nullptr) return std::string();
    char text[kCheckTextSize + 1];
    const size_t got = std::fread(text, 1, sizeof text, file);
    std::fclose(file);
    return std::string(text, got);
}

// Replaces the file at path by one that write (bool(std::FILE*)) fills,
// through a temporary file beside it and a rename: a reader sees the old
// file or the whole new one, never a torn one. False on failure, with no
// temporary file left.
template <class Write>
bool ReplaceFile(const char* path, Write write) {
    char temporary[kPathSize + 8];
    const int written = std::snprintf(temporary, sizeof temporary, "%s.XXXXXX", path);
    if (written < 0 || static_cast<size_t>(written) >= sizeof temporary) return false;
    const int fd = mkstemp(temporary);
    if (fd < 0) return false;
    fchmod(fd, 0644);  // readable like any cached file, not only by its writer
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(temporary);
        return false;
    }
    bool ok = write(file);
    ok = std::fclose(file) == 0 && ok;
    if (ok) ok = std::rename(temporary, path) == 0;
    if (!ok) unlink(temporary);
    return ok;
}

}  // namespace

bool TableFilePath(char (&path)[kPathSize]) { return SystemFilePath(kTableFileName, path); }

bool CheckFilePath(char (&path)[kPathSize]) { return SystemFilePath(kCheckFileName, path); }

std::string CheckFileText(uint32_t crc) {
    char text[kCheckTextSize + 1];
    std::snprintf(text, sizeof text, "crc32 %08x\n", static_cast<unsigned>(crc));
    return std::string(text, kCheckTextSize);
}

bool ReadTableFile(const char* path, const char* check_path) {
    if (!LittleEndian()) return false;
    // The check first: a table file without it is not read at all.
    const std::string stored_check = StoredCheckText(check_path);
    if (stored_check.size() != kCheckTextSize) return false;
    WaveTables& t = Tables();
    std::FILE* file = vx::OpenRegularFile(path);
    if (file == nullptr) return false;
    // Exactly the right size: no shorter (half-filled tables), no longer.
    bool ok = std::fseek(file, 0, SEEK_END) == 0 &&
              std::ftell(file) == static_cast<long>(kTableFileSize) &&
              std::fseek(file, 0, SEEK_SET) == 0;
    // The pitch tables are read into scratch tables first, so that a bad file
    // leaves them as they were; the wave rows are read in place and computed
    // anew when the file is refused. The unused block is read for the CRC.
    std::unique_ptr<float[]> frequency(new (std::nothrow) float[kPitchTableSize]);
    std::unique_ptr<int32_t[]> note_row(new (std::nothrow) int32_t[kPitchTableSize]);
    std::unique_ptr<float[]> expected_frequency(new (std::nothrow) float[kPitchTableSize]);
    std::unique_ptr<int32_t[]> expected_note_row(new (std::nothrow) int32_t[kPitchTableSize]);
    std::unique_ptr<int32_t[]> unused(new (std::nothrow) int32_t[kIncrementBlockCount]);
    ok = ok && frequency && note_row && expected_frequency && expected_note_row && unused;
    Block blocks[7];
    Blocks(t, blocks);
    blocks[5].data = frequency.get();
    blocks[6].data = note_row.get();
    Crc32 crc;
    for (const Block& b : blocks) {
        ok = ok && std::fread(b.data, 4, b.count, file) == b.count;
        if (ok) crc.Add(b.data, 4 * b.count);
        if (ok && b.peak > 0.0f) ok = WaveBlockValid(b);
    }
    ok = ok && std::fread(unused.get(), 4, kIncrementBlockCount, file) == kIncrementBlockCount;
    std::fclose(file);
    if (!ok) return false;
    crc.Add(unused.get(), 4 * kIncrementBlockCount);
    if (CheckFileText(crc.Value()) != stored_check) return false;
    // The pitch tables cost little to compute: the file's must be exactly
    // what this code computes, or the file was written by other code.
    ComputePitchTables(expected_frequency.get(), expected_note_row.get());
    if (std::memcmp(frequency.get(), expected_frequency.get(), 4 * kPitchTableSize) != 0 ||
        std::memcmp(note_row.get(), expected_note_row.get(), 4 * kPitchTableSize) != 0)
        return false;
    std::memcpy(t.frequency, frequency.get(), 4 * kPitchTableSize);
    std::memcpy(t.note_row, note_row.get(), 4 * kPitchTableSize);
    return true;
}

bool WriteTableFile(const char* path, const char* check_path) {
    if (!LittleEndian()) return false;
    // A FIFO, a folder or a device in either place is not ours to replace:
    // the tables are computed again at every open instead.
    if (vx::IsNonRegularFile(path) || vx::IsNonRegularFile(check_path)) return false;
    WaveTables& t = Tables();
    Block blocks[7];
    Blocks(t, blocks);
    Crc32 crc;
    const bool written = ReplaceFile(path, [&blocks, &crc](std::FILE* file) {
        bool ok = true;
        for (const Block& b : blocks) {
            ok = ok && std::fwrite(b.data, 4, b.count, file) == b.count;
            crc.Add(b.data, 4 * b.count);
        }
        static const int32_t kZeros[1024] = {};
        for (size_t n = 0; ok && n < kIncrementBlockCount; n += 1024) {
            ok = std::fwrite(kZeros, 4, 1024, file) == 1024;
            crc.Add(kZeros, sizeof kZeros);
        }
        return ok;
    });
    if (!written) return false;
    // The check second: a reader that meets the new table file beside an old
    // check file, or none, computes the tables unless the two match.
    const std::string text = CheckFileText(crc.Value());
    return ReplaceFile(check_path, [&text](std::FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
}

}  // namespace osc
