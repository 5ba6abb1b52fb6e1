// Shared pieces of the oscillator tests: a temporary system directory per
// test (never the user's cache), optionally seeded with the table file the
// build made, the tables of this process filled from such a directory, and a
// rig holding one wave_osc whose cache is that directory.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "module_rig.h"
#include "temp_dir.h"
#include "vx_host/vx_host.h"
#include "vx_platform/platform.h"
#include "wave_tables.h"

namespace osctest {

namespace fs = std::filesystem;

constexpr size_t kTableFileSize = 2494464;

// A fresh folder, removed with its contents at the end of the test.
class TempDir : public vxtest::TempDir {
public:
    std::string File() const { return *this / "VAROza.dat"; }
    std::string CheckFile() const { return *this / "VAROza.crc"; }
};

// A temporary system directory holding the build's table file and its check
// file.
class SeededDir : public TempDir {
public:
    SeededDir() {
        fs::copy_file(OSC_SEED_FILE, File());
        fs::copy_file(OSC_SEED_CHECK_FILE, CheckFile());
    }
};

inline std::vector<char> ReadBytes(const std::string& path) {
    std::vector<char> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline vxhost::HostConfig OscConfig(const std::string& cache, float rate = 44100.0f,
                                    int32_t block = 64, bool transcript = true) {
    vxhost::HostConfig config = vxtest::RigConfig(rate, block, transcript);
    config.cache_directory = cache;
    config.print_messages = false;
    return config;
}

// The tables of this process, acquired and filled from the system directory
// dir (a file there is read, else the tables are computed and written).
struct HeldTables {
    explicit HeldTables(const std::string& dir, float rate = 44100.0f)
        : increments(osc::kPitchTableSize) {
        vxp::SetSystemDirectory(dir);
        ok = osc::AcquireTables();
        osc::LoadTables();
        osc::ComputeRateTables(rate, increments.data());
    }
    ~HeldTables() {
        osc::ReleaseTables();
        vxp::SetSystemDirectory("");
    }
    const osc::WaveTables& t() const { return osc::Tables(); }
    bool ok = false;
    std::vector<int32_t> increments;
};

// One wave_osc with its outputs recorded, in a seeded system directory.
struct OscRig {
    explicit OscRig(float rate = 44100.0f, int32_t block = 64, bool transcript = true)
        : rig("wave_osc.vxm", OscConfig(dir.Path(), rate, block, transcript)) {
        rig.Record("Output");
        rig.Record("Sync Phase Out");
    }
    void Set(const std::string& pin, const std::string& text) { rig.Set(pin, text); }
    void Set(const std::string& pin, double volts) { rig.Set(pin, volts); }
    void Feed(const std::string& pin, std::vector<float> samples) { rig.Feed(pin, std::move(samples)); }
    void Run(int64_t frames) { rig.host.Run(frames); }
    const std::vector<float>& Out() const { return rig.Out("Output"); }
    const std::vector<float>& Phase() const { return rig.Out("Sync Phase Out"); }

    SeededDir dir;
    vxtest::ModuleRig rig;
};

}  // namespace osctest
