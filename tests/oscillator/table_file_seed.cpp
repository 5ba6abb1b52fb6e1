// Writes the oscillator's table file into the folder given: the tests copy
// it into their own temporary system directories, so that only the tests
// about generating the tables pay for it.
#include <chrono>
#include <cstdio>

#include "vx_platform/platform.h"
#include "wave_tables.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: table_file_seed <folder>\n");
        return 2;
    }
    vxp::SetSystemDirectory(argv[1]);
    const auto start = std::chrono::steady_clock::now();
    if (!osc::AcquireTables()) return 1;
    osc::GenerateTables();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char path[osc::kPathSize];
    std::FILE* file = osc::TableFilePath(path) ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        std::fprintf(stderr, "table_file_seed: no file written in %s\n", argv[1]);
        return 1;
    }
    std::fclose(file);
    std::printf("table_file_seed: %s in %.3f s\n", path, seconds);
    osc::ReleaseTables();
    return 0;
}
