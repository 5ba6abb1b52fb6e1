// Writes the oscillator's table file and its check file into the folder
// given: the tests copy them into their own temporary system directories, so
// that only the tests about generating the tables pay for it.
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
    char path[osc::kPathSize], check_path[osc::kPathSize];
    if (!osc::TableFilePath(path) || !osc::CheckFilePath(check_path)) return 1;
    for (const char* written : {path, check_path}) {
        std::FILE* file = std::fopen(written, "rb");
        if (file == nullptr) {
            std::fprintf(stderr, "table_file_seed: %s not written\n", written);
            return 1;
        }
        std::fclose(file);
    }
    std::printf("table_file_seed: %s and %s in %.3f s\n", path, check_path, seconds);
    osc::ReleaseTables();
    return 0;
}
