// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes: the scratch folder of every test that
// writes files. Throws std::runtime_error when the folder cannot be made
// (a test sees an uncaught exception; a fuzz target stops).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vxtest {

class TempDir {
public:
    // The folder's name starts with prefix.
    explicit TempDir(const std::string& prefix = "vx-test-") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (mkdtemp(&pattern[0]) == nullptr)
            throw std::runtime_error("cannot make a folder like " + pattern);
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

}  // namespace vxtest
