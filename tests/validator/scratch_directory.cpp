/*
 * Makes one folder per process under the system's temporary directory on the first call and
 * returns the same path on later ones.
 */
#include "scratch_directory.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace validator {

namespace {

std::string g_directory;

void RemoveDirectory() {
    // The error_code overload keeps a failed removal from throwing during exit.
    std::error_code ignored;
    std::filesystem::remove_all(g_directory, ignored);
}

}  // namespace

const std::string& ScratchDirectory() {
    if (g_directory.empty()) {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        g_directory = (base / ("vx_validator_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(g_directory);
        std::atexit(RemoveDirectory);
    }
    return g_directory;
}

}  // namespace validator
