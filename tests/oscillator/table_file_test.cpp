// The table file and the check file beside it, through the library the
// deliverable links: written, read, refused and rewritten; damage that looks
// like tables found by the check and repaired, to the same sound; the CRC-32
// against its published check values and a bit by bit model.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crc32.h"
#include "finishes_within.h"
#include "osc_test_support.h"
#include "vx_platform/platform.h"
#include "wave_tables.h"

namespace {

using osctest::HeldTables;
using osctest::ReadBytes;
using osctest::SeededDir;
using osctest::TempDir;
using osctest::WriteBytes;

// ---- Helpers ------------------------------------------------------------------

// The CRC-32 bit by bit, from its definition (reflected 0xEDB88320, register
// inverted before and after): the model the table-driven one is held to.
uint32_t BitwiseCrc32(const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t r = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        r ^= p[i];
        for (int bit = 0; bit < 8; ++bit) r = (r & 1u) != 0 ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    }
    return ~r;
}

// What the check file beside a table file holding these bytes says.
std::string CheckTextOf(const std::vector<char>& bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "crc32 %08x\n",
                  static_cast<unsigned>(BitwiseCrc32(bytes.data(), bytes.size())));
    return text;
}

std::string ReadText(const std::string& path) {
    const std::vector<char> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<char>(text.begin(), text.end()));
}

std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : osctest::fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder in which nothing can be created, for as long as this lives:
// read-only by its mode, or, for root (whom the mode does not stop), by the
// file system's immutable flag. made is false where neither is possible.
struct ReadOnlyFolder {
    explicit ReadOnlyFolder(const std::string& path) : path(path) {
        if (geteuid() != 0) {
            made = chmod(path.c_str(), 0555) == 0;
            return;
        }
        fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            made = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~ReadOnlyFolder() {
        if (fd >= 0) {
            int flags = 0;
            if (made && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            close(fd);
        } else if (made) {
            chmod(path.c_str(), 0755);
        }
    }
    std::string path;
    int fd = -1;
    bool made = false;
};

// One wave_osc playing the waveform for frames samples in a host whose
// system directory is dir: the energy of its output. It must show no
// message box.
double EnergyPlayed(const std::string& dir, const std::string& waveform, int64_t frames) {
    vxhost::Host host(osctest::OscConfig(dir));
    host.AddInstance(vxtest::ModulePath("wave_osc.vxm"), "osc");
    host.SetPinValue("osc", "Active", 5.0);
    host.SetPinValue("osc", "Waveform", waveform);
    host.RecordOutput("osc", "Output");
    host.Run(frames);
    EXPECT_TRUE(host.Messages().empty());
    double energy = 0;
    for (float s : host.Recorded("osc", "Output")) energy += double(s) * s;
    return energy;
}

// The files open in this process.
size_t OpenFiles() {
    return static_cast<size_t>(std::distance(osctest::fs::directory_iterator("/proc/self/fd"),
                                             osctest::fs::directory_iterator()));
}

// Where the blocks of the file start, in bytes.
constexpr size_t kRowBytes = 4 * osc::kWaveTableSize;
constexpr size_t kSawBlock = 0;
constexpr size_t kVintageBlock = kRowBytes;
constexpr size_t kTriangleBlock = 2 * kRowBytes;
constexpr size_t kParabolaBlock = 3 * kRowBytes;
constexpr size_t kSineBlock = 4 * kRowBytes;
constexpr size_t kFrequencyBlock = 2101248;
constexpr size_t kNoteRowBlock = 2232320;
constexpr size_t kUnusedBlock = 2363392;

// ---- The CRC ----------------------------------------------------------------------

TEST(Crc32, GivesThePublishedCheckValuesAndTheBitByBitModel) {
    const struct {
        const char* text;
        uint32_t crc;
    } published[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& p : published) {
        osc::Crc32 crc;
        crc.Add(p.text, std::strlen(p.text));
        EXPECT_EQ(crc.Value(), p.crc) << p.text;
    }
    // Every length up to 40 and every split into two pieces: the eight-byte
    // steps, the bytes left over and a piece that starts mid-step.
    std::vector<unsigned char> bytes(40);
    uint32_t x = 12345;
    for (auto& b : bytes) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 24);
    for (size_t length = 0; length <= bytes.size(); ++length) {
        const uint32_t expected = BitwiseCrc32(bytes.data(), length);
        for (size_t split = 0; split <= length; ++split) {
            osc::Crc32 crc;
            crc.Add(bytes.data(), split);
            crc.Add(bytes.data() + split, length - split);
            EXPECT_EQ(crc.Value(), expected) << "length " << length << ", split at " << split;
        }
    }
}

TEST(Crc32, CheckTextIsTheCrcInLowercaseHex) {
    EXPECT_EQ(osc::CheckFileText(0xCBF43926u), "crc32 cbf43926\n");
    EXPECT_EQ(osc::CheckFileText(0x0000000Au), "crc32 0000000a\n");
    EXPECT_EQ(osc::CheckFileText(0u).size(), osc::kCheckTextSize);
}

// ---- The table file -----------------------------------------------------------

TEST(TableFile, MissingFileIsComputedWrittenWholeAndReadNextTime) {
    TempDir dir;
    {
        HeldTables held(dir.Path());
        ASSERT_TRUE(osc::TablesReady());
    }
    const std::vector<char> written = ReadBytes(dir.File());
    ASSERT_EQ(written.size(), osctest::kTableFileSize);
    EXPECT_EQ(written, ReadBytes(OSC_SEED_FILE)) << "the same tables as the build's";
    EXPECT_EQ(ReadText(dir.CheckFile()), CheckTextOf(written)) << "and its check beside it";
    for (const std::string& file : {dir.File(), dir.CheckFile()}) {
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u) << file << ": readable by all, written by its owner";
    }

    // A valid file with its check is what the next acquisition reads: mark
    // one sample (a file whose check another writer wrote for it).
    std::vector<char> marked = written;
    const float marker = 0.123f;
    std::memcpy(marked.data() + 4 * 5, &marker, 4);
    WriteBytes(dir.File(), marked);
    WriteText(dir.CheckFile(), CheckTextOf(marked));
    HeldTables held(dir.Path());
    EXPECT_EQ(held.t().saw[5], marker);
    EXPECT_EQ(ReadBytes(dir.File()), marked) << "a file read is left alone";
    EXPECT_EQ(ReadText(dir.CheckFile()), CheckTextOf(marked));
}

// Files that are short, long, hold wave values no synthesis gives (NaN,
// huge, past a row's peak: 0.5, 0.65 for the VintageSaw) or pitch tables other
// than computed (even rising ones): each is refused, the tables are computed
// and the file written anew. Each has a check file that matches it (as a
// writer would leave that wrote such tables), so that only the reader's
// checks of the contents refuse it.
TEST(TableFile, BadFilesAreRegeneratedAndRewritten) {
    const std::vector<char> good = ReadBytes(OSC_SEED_FILE);
    ASSERT_EQ(good.size(), osctest::kTableFileSize);
    constexpr size_t kFrequencyBlock = 2101248;
    constexpr size_t kNoteRowBlock = 2232320;
    auto with_int = [&good](size_t offset, int32_t v) {
        std::vector<char> b = good;
        std::memcpy(b.data() + offset, &v, 4);
        return b;
    };
    auto with_float = [&good](size_t offset, float v) {
        std::vector<char> b = good;
        std::memcpy(b.data() + offset, &v, 4);
        return b;
    };
    auto with_frequencies = [&good](float scale, float shift) {
        std::vector<char> b = good;
        for (size_t j = 0; j < osc::kPitchTableSize; ++j) {
            float f;
            std::memcpy(&f, b.data() + kFrequencyBlock + 4 * j, 4);
            f = f * scale + shift;
            std::memcpy(b.data() + kFrequencyBlock + 4 * j, &f, 4);
        }
        return b;
    };
    constexpr size_t kRowBytes = 4 * osc::kWaveTableSize;
    constexpr size_t kSineBlock = 4 * kRowBytes;
    const struct {
        const char* why;
        std::vector<char> bytes;
    } cases[] = {
        {"empty", {}},
        {"saw sample not a number", with_float(4 * 5000, std::nanf(""))},
        {"triangle sample huge", with_float(2 * kRowBytes + 4 * 70000, 3e38f)},
        {"VintageSaw sample past its peak", with_float(kRowBytes + 4 * 7, 0.66f)},
        {"parabola sample past its peak", with_float(3 * kRowBytes + 4 * 100, -0.5001f)},
        {"sine sample infinite", with_float(kSineBlock + 4 * 3, -INFINITY)},
        {"frequencies rising but negative", with_frequencies(1.0f, -20000.0f)},
        {"frequencies rising but near 1e30", with_frequencies(1e30f, 0.0f)},
        {"frequencies one percent high", with_frequencies(1.01f, 0.0f)},
        {"note rows one row low where that stays in the table",
         with_int(kNoteRowBlock + 4 * 16384, 67 * 1024)},
        {"truncated inside the wave rows", std::vector<char>(good.begin(), good.begin() + 1000)},
        {"truncated inside the note rows",
         std::vector<char>(good.begin(), good.begin() + kNoteRowBlock + 400)},
        {"one byte short", std::vector<char>(good.begin(), good.end() - 1)},
        {"oversized", [&good] { auto b = good; b.resize(b.size() + 4096, 7); return b; }()},
        {"row offset beyond the table", with_int(kNoteRowBlock + 4 * 100, 0x7FFFFC00)},
        {"negative row offset", with_int(kNoteRowBlock + 4 * 100, -1024)},
        {"row offset not a whole row", with_int(kNoteRowBlock + 4 * 16384, 68 * 1024 + 3)},
        {"row offsets falling", with_int(kNoteRowBlock + 4 * 20000, 0)},
        {"a reachable pitch past the last row",
         with_int(kNoteRowBlock + 4 * osc::kHighestPitchIndex, 128 * 1024)},
        {"frequency not a number", with_float(kFrequencyBlock + 4 * 7, std::nanf(""))},
        {"frequency infinite", with_float(kFrequencyBlock + 4 * 32767, INFINITY)},
        {"frequencies not increasing", with_float(kFrequencyBlock + 4 * 9, 1.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        WriteBytes(dir.File(), c.bytes);
        WriteText(dir.CheckFile(), CheckTextOf(c.bytes));
        HeldTables held(dir.Path());
        ASSERT_TRUE(osc::TablesReady());
        EXPECT_EQ(held.t().note_row[16384], 68 * 1024);
        EXPECT_EQ(held.t().frequency[9], reinterpret_cast<const float*>(good.data() + kFrequencyBlock)[9]);
        EXPECT_EQ(ReadBytes(dir.File()), good) << "rewritten whole";
        // The tables in use are the computed ones, the same as the good file's.
        EXPECT_EQ(std::memcmp(held.t().saw, good.data(), kRowBytes), 0);
        EXPECT_EQ(std::memcmp(held.t().vintage_saw, good.data() + kRowBytes, kRowBytes), 0);
        EXPECT_EQ(std::memcmp(held.t().triangle, good.data() + 2 * kRowBytes, kRowBytes), 0);
        EXPECT_EQ(std::memcmp(held.t().parabola, good.data() + 3 * kRowBytes, kRowBytes), 0);
        EXPECT_EQ(std::memcmp(held.t().sine, good.data() + kSineBlock, 4 * osc::kRowSize), 0);
        EXPECT_EQ(std::memcmp(held.t().frequency, good.data() + kFrequencyBlock, 4 * 32768), 0);
        EXPECT_EQ(std::memcmp(held.t().note_row, good.data() + kNoteRowBlock, 4 * 32768), 0);
        EXPECT_EQ(ReadText(dir.CheckFile()), CheckTextOf(good));
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"VAROza.crc", "VAROza.dat"}))
            << "no temporary file left";
    }
}

// A FIFO or a folder in the place of the table file or of its check file
// is neither read (a FIFO would block the open forever) nor written into nor
// replaced, and the other file is left as it is: the tables are computed.
// The acquisition runs in a child, so that a hang fails the test.
TEST(TableFile, NonRegularFileIsComputedAndLeftAlone) {
    for (const bool in_check_place : {false, true}) {
        for (const char* kind : {"FIFO", "folder"}) {
            SCOPED_TRACE(std::string(kind) + (in_check_place ? " for the check" : " for the table"));
            SeededDir dir;
            const std::string place = in_check_place ? dir.CheckFile() : dir.File();
            const std::string other = in_check_place ? dir.File() : dir.CheckFile();
            const std::vector<char> other_bytes = ReadBytes(other);
            osctest::fs::remove(place);
            if (std::string(kind) == "FIFO") {
                ASSERT_EQ(mkfifo(place.c_str(), 0644), 0);
            } else {
                ASSERT_TRUE(osctest::fs::create_directory(place));
            }
            const int status = vxtest::ExitStatusWithin(60, [&] {
                HeldTables held(dir.Path());
                return osc::TablesReady() && held.t().note_row[16384] == 68 * 1024 ? 0 : 1;
            });
            EXPECT_EQ(status, 0) << "-1: blocked or crashed, 1: no tables";
            const auto type = osctest::fs::symlink_status(place).type();
            EXPECT_EQ(type, std::string(kind) == "FIFO" ? osctest::fs::file_type::fifo
                                                        : osctest::fs::file_type::directory);
            EXPECT_EQ(ReadBytes(other), other_bytes);
            EXPECT_EQ(Names(dir), (std::vector<std::string>{"VAROza.crc", "VAROza.dat"}))
                << "no temporary file left";
        }
    }
}

TEST(TableFile, UnwritableDirectoryComputesWithoutFileOrMessage) {
    TempDir dir;
    // A plain file where the directory should be: nothing can be created in it.
    const std::string not_a_directory = dir.Path() + "/plain";
    WriteBytes(not_a_directory, {'x'});
    EXPECT_GT(EnergyPlayed(not_a_directory, "Sine", 256), 1.0) << "the computed tables play";
    EXPECT_EQ(ReadBytes(not_a_directory), std::vector<char>{'x'});
}

TEST(TableFile, PathThatDoesNotFitIsSkipped) {
    TempDir dir;
    // 300 characters hold the directory but not the name after it.
    std::string deep = dir.Path();
    while (deep.size() < 290) deep += "/d";
    osctest::fs::create_directories(deep);
    HeldTables held(deep);
    EXPECT_TRUE(osc::TablesReady()) << "computed";
    EXPECT_FALSE(osctest::fs::exists(deep + "/VAROza.dat"));
    EXPECT_FALSE(osctest::fs::exists(deep + "/VAROza.crc"));
    char path[osc::kPathSize];
    EXPECT_FALSE(osc::TableFilePath(path));
    EXPECT_FALSE(osc::CheckFilePath(path));
    // A directory that does not fit itself.
    vxp::SetSystemDirectory("/" + std::string(320, 'd'));
    EXPECT_FALSE(osc::TableFilePath(path));
    EXPECT_FALSE(osc::CheckFilePath(path));
    vxp::SetSystemDirectory("");
}

TEST(TableFile, PathUsesForwardSlashes) {
    vxp::SetSystemDirectory("/tmp\\odd");
    char path[osc::kPathSize];
    ASSERT_TRUE(osc::TableFilePath(path));
    EXPECT_STREQ(path, "/tmp/odd/VAROza.dat");
    ASSERT_TRUE(osc::CheckFilePath(path));
    EXPECT_STREQ(path, "/tmp/odd/VAROza.crc");
    vxp::SetSystemDirectory("");
}


// Damage that the checks of the contents let through, each value a number
// within its rows' peak and the pitch tables as computed: the check file
// (the build's, for the undamaged file) refuses it, the tables are computed
// and both files written anew, without a message.
struct Damage {
    const char* why;
    std::vector<char> bytes;
};

std::vector<Damage> PlausibleDamage(const std::vector<char>& good) {
    auto changed = [&good](size_t from, size_t to, auto change) {
        std::vector<char> b = good;
        for (size_t offset = from; offset < to; offset += 4) {
            float v;
            std::memcpy(&v, b.data() + offset, 4);
            v = change(v, offset);
            std::memcpy(b.data() + offset, &v, 4);
        }
        return b;
    };
    auto flipped = [&good](size_t byte, int bit) {
        std::vector<char> b = good;
        b[byte] = static_cast<char>(b[byte] ^ (1 << bit));
        return b;
    };
    std::vector<Damage> d;
    d.push_back({"the saw block zeroed",
                 changed(kSawBlock, kSawBlock + kRowBytes, [](float, size_t) { return 0.0f; })});
    d.push_back({"every wave row halved",
                 changed(kSawBlock, kSineBlock, [](float v, size_t) { return 0.5f * v; })});
    d.push_back({"the triangle rows replaced by the saw rows",
                 changed(kTriangleBlock, kTriangleBlock + kRowBytes, [&good](float, size_t o) {
                     float saw;
                     std::memcpy(&saw, good.data() + (o - kTriangleBlock), 4);
                     return saw;
                 })});
    const struct {
        size_t byte;
        int bit;
    } flips[] = {
        {0, 0},                               // the first bit (saw[0], a 0, made a denormal)
        {kVintageBlock + 4 * 1000 + 2, 5},    // a VintageSaw sample's mantissa
        {kTriangleBlock + 4 * 70000 + 3, 7},  // a triangle sample's sign
        {kParabolaBlock + 4 * 1000, 0},       // a parabola sample's lowest bit
        {kSineBlock + 4 * 17 + 3, 7},         // a sine sample's sign
        {kUnusedBlock, 0},                    // the unused block, never read into a table
        {osctest::kTableFileSize - 1, 7},     // the last bit
    };
    for (const auto& f : flips)
        d.push_back({"one bit flipped", flipped(f.byte, f.bit)});
    return d;
}

TEST(TableFile, PlausibleDamageIsFoundAndRepaired) {
    const std::vector<char> good = ReadBytes(OSC_SEED_FILE);
    const std::string good_check = ReadText(OSC_SEED_CHECK_FILE);
    ASSERT_EQ(good.size(), osctest::kTableFileSize);
    ASSERT_EQ(good_check, CheckTextOf(good));
    for (const Damage& damage : PlausibleDamage(good)) {
        SCOPED_TRACE(damage.why);
        ASSERT_NE(damage.bytes, good);
        TempDir dir;
        WriteBytes(dir.File(), damage.bytes);
        WriteText(dir.CheckFile(), good_check);
        HeldTables held(dir.Path());
        ASSERT_TRUE(osc::TablesReady());
        EXPECT_EQ(std::memcmp(held.t().saw, good.data() + kSawBlock, kRowBytes), 0);
        EXPECT_EQ(std::memcmp(held.t().vintage_saw, good.data() + kVintageBlock, kRowBytes), 0);
        EXPECT_EQ(std::memcmp(held.t().triangle, good.data() + kTriangleBlock, kRowBytes), 0);
        EXPECT_EQ(std::memcmp(held.t().parabola, good.data() + kParabolaBlock, kRowBytes), 0);
        EXPECT_EQ(std::memcmp(held.t().sine, good.data() + kSineBlock, 4 * osc::kRowSize), 0);
        EXPECT_EQ(ReadBytes(dir.File()), good) << "rewritten whole";
        EXPECT_EQ(ReadText(dir.CheckFile()), good_check);
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"VAROza.crc", "VAROza.dat"}));
    }
}

// One bit flipped anywhere: a spread of places over every block, each bit
// of the byte in turn. The reader alone (nothing is computed), so that many
// places cost little; the file is put back after each.
TEST(TableFile, OneBitFlippedAnywhereIsRefused) {
    SeededDir dir;
    vxp::SetSystemDirectory(dir.Path());
    ASSERT_TRUE(osc::AcquireTables());
    char path[osc::kPathSize], check_path[osc::kPathSize];
    ASSERT_TRUE(osc::TableFilePath(path) && osc::CheckFilePath(check_path));
    ASSERT_TRUE(osc::ReadTableFile(path, check_path)) << "the build's file is read";
    std::FILE* file = std::fopen(path, "r+b");
    ASSERT_NE(file, nullptr);
    auto flip = [file](size_t byte, int bit) {
        unsigned char b = 0;
        std::fseek(file, static_cast<long>(byte), SEEK_SET);
        ASSERT_EQ(std::fread(&b, 1, 1, file), 1u);
        b = static_cast<unsigned char>(b ^ (1 << bit));
        std::fseek(file, static_cast<long>(byte), SEEK_SET);
        ASSERT_EQ(std::fwrite(&b, 1, 1, file), 1u);
        ASSERT_EQ(std::fflush(file), 0);
    };
    const size_t open_files = OpenFiles();
    int places = 0;
    for (size_t byte = 3; byte < osctest::kTableFileSize; byte += 7919, ++places) {
        const int bit = places % 8;
        flip(byte, bit);
        EXPECT_FALSE(osc::ReadTableFile(path, check_path)) << "byte " << byte << ", bit " << bit;
        flip(byte, bit);
    }
    EXPECT_GT(places, 300);
    EXPECT_EQ(OpenFiles(), open_files) << "every file the reader opened is closed";
    EXPECT_TRUE(osc::ReadTableFile(path, check_path)) << "put back";
    std::fclose(file);
    osc::ReleaseTables();
    vxp::SetSystemDirectory("");
}

// A table file without a check (as a build without check files, or another
// host, leaves it) or beside a check that is damaged or in a form the
// writer never makes: computed anew, both files written, no message.
TEST(TableFile, MissingOrDamagedCheckIsRepaired) {
    const std::vector<char> good = ReadBytes(OSC_SEED_FILE);
    const std::string good_check = ReadText(OSC_SEED_CHECK_FILE);
    std::string digit_changed = good_check;
    digit_changed[7] = digit_changed[7] == '0' ? '1' : '0';
    std::string upper = good_check;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        const char* why;
        bool present;
        std::string text;
    } cases[] = {
        {"no check file", false, ""},
        {"an empty check file", true, ""},
        {"a digit changed", true, digit_changed},
        {"no line feed", true, good_check.substr(0, good_check.size() - 1)},
        {"a second line", true, good_check + good_check},
        {"in capitals", true, upper},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        // A marked sample shows whether the file was read.
        std::vector<char> marked = good;
        const float marker = 0.123f;
        std::memcpy(marked.data() + 4 * 5, &marker, 4);
        WriteBytes(dir.File(), marked);
        if (c.present) WriteText(dir.CheckFile(), c.text);
        EXPECT_GT(EnergyPlayed(dir.Path(), "Sawtooth", 64), 0.0);
        EXPECT_EQ(ReadBytes(dir.File()), good) << "computed and rewritten";
        EXPECT_EQ(ReadText(dir.CheckFile()), good_check);
    }
}

// A read-only system directory holding a table file without its check (a
// build without check files wrote it): the tables are computed and played
// from memory, nothing is written and nothing said.
TEST(TableFile, ReadOnlyDirectoryPlaysComputedTables) {
    TempDir dir;
    std::vector<char> zeroed = ReadBytes(OSC_SEED_FILE);
    std::fill(zeroed.begin(), zeroed.begin() + kRowBytes, 0);  // the saw block
    WriteBytes(dir.File(), zeroed);
    const ReadOnlyFolder read_only(dir.Path());
    if (!read_only.made) GTEST_SKIP() << "no way to make a folder read-only here";
    EXPECT_GT(EnergyPlayed(dir.Path(), "Sawtooth", 512), 1.0) << "the computed saw plays";
    EXPECT_EQ(ReadBytes(dir.File()), zeroed) << "left as it was";
    EXPECT_EQ(Names(dir), std::vector<std::string>{"VAROza.dat"});
}

// What a listener hears after a repair: every waveform read from the wave
// rows, swept over the whole pitch range so that every row is played, sounds
// bit for bit as it does from the build's file.
TEST(TableFile, RepairedTablesSoundAsTheBuildsFile) {
    const std::vector<char> good = ReadBytes(OSC_SEED_FILE);
    const std::string good_check = ReadText(OSC_SEED_CHECK_FILE);
    constexpr int32_t kFrames = 4096;
    std::vector<float> sweep(kFrames);
    for (int32_t i = 0; i < kFrames; ++i) sweep[i] = 0.99f * float(i) / kFrames;  // 0 to 9.9 V
    const char* waveforms[] = {"Sawtooth", "Triangle", "VintageSaw", "Parabola", "Sine"};
    // One instance per waveform in one host: the first open reads or
    // repairs the tables, and every instance plays what that open left.
    auto render = [&sweep, &waveforms](const std::string& dir) {
        vxhost::Host host(osctest::OscConfig(dir));
        for (const char* w : waveforms) {
            host.AddInstance(vxtest::ModulePath("wave_osc.vxm"), w);
            host.SetPinValue(w, "Active", 5.0);
            host.SetPinValue(w, "Waveform", w);
            host.FeedInput(w, "Pitch", sweep);
            host.RecordOutput(w, "Output");
        }
        host.Run(kFrames);
        EXPECT_TRUE(host.Messages().empty());
        std::vector<std::vector<float>> sounds;
        for (const char* w : waveforms) sounds.push_back(host.Recorded(w, "Output"));
        return sounds;
    };
    std::vector<std::vector<float>> fresh;
    {
        SeededDir dir;
        fresh = render(dir.Path());
    }
    for (const auto& sound : fresh) {
        double energy = 0;
        for (float s : sound) energy += double(s) * s;
        ASSERT_GT(energy, 10.0) << "each waveform plays";
    }
    for (const Damage& damage : PlausibleDamage(good)) {
        SCOPED_TRACE(damage.why);
        TempDir dir;
        WriteBytes(dir.File(), damage.bytes);
        WriteText(dir.CheckFile(), good_check);
        const std::vector<std::vector<float>> sounds = render(dir.Path());
        for (size_t w = 0; w < fresh.size(); ++w) {
            ASSERT_EQ(sounds[w].size(), fresh[w].size());
            EXPECT_EQ(std::memcmp(sounds[w].data(), fresh[w].data(), 4 * fresh[w].size()), 0)
                << waveforms[w];
        }
        EXPECT_EQ(ReadBytes(dir.File()), good);
    }
}

}  // namespace
