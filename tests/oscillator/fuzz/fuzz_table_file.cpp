// libFuzzer target: the oscillator's table file, as ReadTableFile reads it
// from disk. A whole file is 2,494,464 bytes, too large to fuzz byte by
// byte, so the input describes a change to a valid file, which the
// initialisation writes with the oscillator's own GenerateTables:
//
//   byte 0      bits 0-1: region: 0 the wave rows (file start), 1 the
//               frequency block, 2 the note-row block, 3 the unused last
//               block; bits 2-3: the check file beside it: 0 written for
//               the changed file, 1 the valid file's, 2 missing, 3 written
//               for the changed file with one digit changed
//   bytes 1-3   offset from the region's start, 24 bits little-endian
//   bytes 4-5   change of the file's size, signed 16 bits little-endian
//   bytes 6...  bytes written at that offset (cut at the file's end)
//
// Missing header bytes count as zeros: an empty input is the valid file.
//
// The reader must refuse a file of another size, a missing or damaged check
// file, and, beside the valid file's check, any change of the file that lies
// within four neighbouring bytes (which the CRC-32 finds for certain); with
// a check written for it, accept a file whose blocks 1 to 7 are untouched;
// when it accepts, hold every block exactly as the file has it, with wave
// values within their rows' peaks and the computed pitch tables; and when it
// refuses, leave the pitch tables as they were. A check written for the
// changed file stands for a writer that wrote damaged tables: only the
// reader's own checks of the contents stand between them and the
// generators.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "temp_dir.h"
#include "vx_platform/platform.h"
#include "wave_tables.h"

namespace {

using namespace osc;

constexpr size_t kWaveBlocksBytes = 4 * (4 * size_t(kWaveTableSize) + kRowSize);
constexpr size_t kPitchBlockBytes = 4 * size_t(kPitchTableSize);
constexpr size_t kRegionStart[4] = {0, kWaveBlocksBytes, kWaveBlocksBytes + kPitchBlockBytes,
                                    kWaveBlocksBytes + 2 * kPitchBlockBytes};

enum CheckFile : uint8_t { kMatching, kValidFiles, kMissing, kDamaged };

std::unique_ptr<vxtest::TempDir> g_folder;
std::string g_path;
std::string g_check_path;
std::vector<uint8_t> g_valid;  // the whole valid file
std::string g_valid_check;     // its check file
// The file as this input has it, in memory and on disk. Each input changes a
// few bytes and the size, and puts them back afterwards: writing the whole
// file for every input would take most of the time.
std::vector<uint8_t> g_file;
int g_fd = -1;
// Marks in the pitch tables, which a refused file must leave in place.
std::vector<uint8_t> g_frequency_mark(kPitchBlockBytes, 0x5A);
std::vector<uint8_t> g_note_row_mark(kPitchBlockBytes, 0xA5);

void RemoveScratch() {
    if (g_fd >= 0) close(g_fd);
    g_folder.reset();  // with the table file in it
}

// Sets bytes [from, to) of the file and of its copy in memory to bytes.
void Put(size_t from, size_t to, const uint8_t* bytes) {
    if (from >= to) return;
    std::memcpy(g_file.data() + from, bytes, to - from);
    FUZZ_CHECK(pwrite(g_fd, bytes, to - from, static_cast<off_t>(from)) ==
               static_cast<ssize_t>(to - from));
}

void Resize(size_t size) {
    g_file.resize(size, 0);
    FUZZ_CHECK(ftruncate(g_fd, static_cast<off_t>(size)) == 0);
}

bool SameBytes(const void* table, size_t offset, size_t bytes) {
    return std::memcmp(table, g_file.data() + offset, bytes) == 0;
}

std::string ReadCheckFile() {
    std::string text;
    if (std::FILE* file = std::fopen(g_check_path.c_str(), "rb")) {
        char buffer[64];
        text.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
        std::fclose(file);
    }
    return text;
}

// The CRC-32 here is a model of its own, bit by bit, so that the writer's
// check file is checked too. The CRC of a whole changed file comes from the
// valid file's, as the CRC is linear: crc(valid ^ d) = crc(valid) ^ raw(d),
// raw being the register run from 0 with no inversions; d is zero outside
// the changed bytes, so raw(d) is the changed bytes' difference run from 0,
// followed by as many zero bytes as come after them, which a table of
// squared zero-byte steps applies in 22 steps (a bit by bit run over the
// whole file for every input would cost most of the run's time).
uint32_t RawByte(uint32_t r, uint8_t byte) {
    r ^= byte;
    for (int bit = 0; bit < 8; ++bit) r = (r & 1u) != 0 ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    return r;
}

// A linear map of the register as the images of its 32 bits.
struct Map {
    uint32_t column[32];
    uint32_t operator()(uint32_t r) const {
        uint32_t out = 0;
        for (int i = 0; r != 0; ++i, r >>= 1)
            if ((r & 1u) != 0) out ^= column[i];
        return out;
    }
};

Map g_zeros[23];  // g_zeros[k]: 2^k zero bytes (2^22 > the file's size)
uint32_t g_valid_crc = 0;

void MakeZeroMaps() {
    for (int i = 0; i < 32; ++i) g_zeros[0].column[i] = RawByte(1u << i, 0);
    for (int k = 1; k < 23; ++k)
        for (int i = 0; i < 32; ++i) g_zeros[k].column[i] = g_zeros[k - 1](g_zeros[k - 1].column[i]);
}

uint32_t AfterZeros(uint32_t r, size_t count) {
    for (int k = 0; count != 0; ++k, count >>= 1)
        if ((count & 1u) != 0) r = g_zeros[k](r);
    return r;
}

// The CRC of the whole file as it stands, which differs from the valid file
// at most in bytes [from, to).
uint32_t ChangedFileCrc(size_t from, size_t to) {
    uint32_t raw = 0;
    for (size_t i = from; i < to; ++i) raw = RawByte(raw, g_file[i] ^ g_valid[i]);
    return g_valid_crc ^ AfterZeros(raw, kTableFileSize - to);
}

std::string CheckText(uint32_t crc) {
    char text[32];
    std::snprintf(text, sizeof text, "crc32 %08x\n", static_cast<unsigned>(crc));
    return text;
}

// The check file beside a whole file changed at most in bytes [from, to);
// beside a file of another size it holds the valid file's check (the size
// alone refuses the file).
void PutCheckFile(CheckFile kind, size_t from, size_t to) {
    std::remove(g_check_path.c_str());
    if (kind == kMissing) return;
    std::string text = g_valid_check;
    if (kind != kValidFiles && g_file.size() == kTableFileSize) {
        text = CheckText(ChangedFileCrc(from, to));
        // The last digit, changed to another one.
        if (kind == kDamaged) text[text.size() - 2] = text[text.size() - 2] == '0' ? '1' : '0';
    }
    std::FILE* file = std::fopen(g_check_path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(text.data(), 1, text.size(), file) == text.size());
    FUZZ_CHECK(std::fclose(file) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = std::make_unique<vxtest::TempDir>("fuzz_table_file_");
    std::atexit(RemoveScratch);
    vxp::SetSystemDirectory(g_folder->Path());
    FUZZ_CHECK(AcquireTables());
    GenerateTables();  // computes the tables and writes the valid file
    char path[kPathSize], check_path[kPathSize];
    FUZZ_CHECK(TableFilePath(path) && CheckFilePath(check_path));
    g_path = path;
    g_check_path = check_path;
    std::FILE* file = std::fopen(path, "rb");
    FUZZ_CHECK(file != nullptr);
    g_valid.resize(kTableFileSize);
    FUZZ_CHECK(std::fread(g_valid.data(), 1, kTableFileSize, file) == kTableFileSize);
    FUZZ_CHECK(std::fgetc(file) == EOF);
    std::fclose(file);
    MakeZeroMaps();
    uint32_t r = 0xFFFFFFFFu;
    for (uint8_t byte : g_valid) r = RawByte(r, byte);
    g_valid_crc = ~r;
    g_valid_check = ReadCheckFile();
    FUZZ_CHECK(g_valid_check == CheckText(g_valid_crc));
    g_file.reserve(kTableFileSize + 32768);
    g_file = g_valid;
    g_fd = open(path, O_RDWR);
    FUZZ_CHECK(g_fd >= 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t header[6] = {};
    std::memcpy(header, data, size < 6 ? size : 6);
    const size_t region = header[0] & 3u;
    const CheckFile check = static_cast<CheckFile>((header[0] >> 2) & 3u);
    const size_t offset = kRegionStart[region] + (size_t(header[1]) | size_t(header[2]) << 8 |
                                                  size_t(header[3]) << 16);
    const int16_t change = static_cast<int16_t>(uint16_t(header[4]) | uint16_t(header[5]) << 8);

    const size_t file_size = static_cast<size_t>(static_cast<int64_t>(kTableFileSize) + change);
    Resize(file_size);
    const size_t patch_size = size > 6 ? size - 6 : 0;
    const size_t from = offset < file_size ? offset : file_size;
    const size_t to = patch_size < file_size - from ? from + patch_size : file_size;
    Put(from, to, data + 6);
    PutCheckFile(check, from, to);

    WaveTables& t = Tables();
    std::memcpy(t.frequency, g_frequency_mark.data(), kPitchBlockBytes);
    std::memcpy(t.note_row, g_note_row_mark.data(), kPitchBlockBytes);
    const bool read = ReadTableFile(g_path.c_str(), g_check_path.c_str());

    const bool whole = file_size == kTableFileSize;
    const bool unchanged = whole && g_file == g_valid;
    const bool intact =
        whole && std::memcmp(g_file.data(), g_valid.data(), kRegionStart[3]) == 0;
    if (!whole || check == kMissing || check == kDamaged) FUZZ_CHECK(!read);
    if (check == kMatching && intact) FUZZ_CHECK(read);
    if (check == kValidFiles) {
        if (unchanged) FUZZ_CHECK(read);
        if (!unchanged && to - from <= 4) FUZZ_CHECK(!read);
    }
    if (!read) {
        FUZZ_CHECK(std::memcmp(t.frequency, g_frequency_mark.data(), kPitchBlockBytes) == 0);
        FUZZ_CHECK(std::memcmp(t.note_row, g_note_row_mark.data(), kPitchBlockBytes) == 0);
    } else {
        // Blocks 1 to 7 in file order.
        const size_t rows = 4 * size_t(kWaveTableSize);
        FUZZ_CHECK(SameBytes(t.saw, 0, rows));
        FUZZ_CHECK(SameBytes(t.vintage_saw, rows, rows));
        FUZZ_CHECK(SameBytes(t.triangle, 2 * rows, rows));
        FUZZ_CHECK(SameBytes(t.parabola, 3 * rows, rows));
        FUZZ_CHECK(SameBytes(t.sine, 4 * rows, 4 * kRowSize));
        FUZZ_CHECK(SameBytes(t.frequency, kRegionStart[1], kPitchBlockBytes));
        FUZZ_CHECK(SameBytes(t.note_row, kRegionStart[2], kPitchBlockBytes));
        // The pitch tables are the computed ones; every wave value is a
        // number no larger than a row's peak (0.65 for the VintageSaw).
        FUZZ_CHECK(std::memcmp(g_file.data() + kRegionStart[1], g_valid.data() + kRegionStart[1],
                               2 * kPitchBlockBytes) == 0);
        const float* wave_rows[] = {t.saw, t.vintage_saw, t.triangle, t.parabola};
        for (const float* row : wave_rows) {
            for (int32_t i = 0; i < kWaveTableSize; ++i) FUZZ_CHECK(std::fabs(row[i]) <= 0.65f);
        }
        for (int32_t i = 0; i < kRowSize; ++i) FUZZ_CHECK(std::fabs(t.sine[i]) <= 0.5f);
    }

    // Back to the valid file for the next input.
    Resize(kTableFileSize);
    const size_t changed_to = to < kTableFileSize ? to : kTableFileSize;
    if (from < changed_to) Put(from, changed_to, g_valid.data() + from);
    if (file_size < kTableFileSize) Put(file_size, kTableFileSize, g_valid.data() + file_size);
    return 0;
}
