// A scratch file for the fuzz targets whose parser reads from a path: one
// file in a folder of its own (temp_dir.h), made once at start-up,
// rewritten with every input, removed with its folder when the fuzzer
// exits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "temp_dir.h"

namespace fuzz {

// The folder, made once; removed at exit with the file in it.
inline std::unique_ptr<vxtest::TempDir>& ScratchDir() {
    static std::unique_ptr<vxtest::TempDir> dir;
    return dir;
}

inline const std::string& ScratchFolder() { return ScratchDir()->Path(); }

inline std::string& ScratchPath() {
    static std::string path;
    return path;
}

// Makes the folder <temporary folder>/<prefix>XXXXXX and names file_name in
// it.
inline void MakeScratchFile(const std::string& prefix, const std::string& file_name) {
    ScratchDir() = std::make_unique<vxtest::TempDir>(prefix);
    ScratchPath() = *ScratchDir() / file_name;
}

// Writes the input as the whole scratch file and returns its path.
inline const std::string& WriteScratchFile(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
    return ScratchPath();
}

}  // namespace fuzz
