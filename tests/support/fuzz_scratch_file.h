// A scratch file for the fuzz targets whose parser reads from a path: one
// file in a folder of its own under /tmp, made once at start-up, rewritten
// with every input, removed with its folder when the fuzzer exits.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_check.h"

namespace fuzz {

inline std::string& ScratchFolder() {
    static std::string folder;
    return folder;
}

inline std::string& ScratchPath() {
    static std::string path;
    return path;
}

inline void RemoveScratchFile() {
    std::remove(ScratchPath().c_str());
    rmdir(ScratchFolder().c_str());
}

// Makes the folder /tmp/<prefix>XXXXXX and names file_name in it.
inline void MakeScratchFile(const std::string& prefix, const std::string& file_name) {
    std::string folder = "/tmp/" + prefix + "XXXXXX";
    FUZZ_CHECK(mkdtemp(&folder[0]) != nullptr);
    ScratchFolder() = folder;
    ScratchPath() = folder + "/" + file_name;
    std::atexit(RemoveScratchFile);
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
