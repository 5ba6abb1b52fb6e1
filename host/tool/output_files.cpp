#include "output_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tool_error.h"
#include "wav_io.h"

namespace vxtool {

namespace fs = std::filesystem;

std::string SanitiseFileName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!keep) c = '_';
    }
    return out;
}

std::string OutputFileName(const std::string& instance, const std::string& pin) {
    return SanitiseFileName(instance + "." + pin) + ".wav";
}

OutputFiles::OutputFiles(std::string folder) : m_folder(std::move(folder)) {
    std::error_code error;
    fs::create_directories(m_folder, error);
    if (error) throw ToolError(m_folder + ": cannot create the output folder: " + error.message());
}

OutputFiles::~OutputFiles() {
    for (const File& f : m_files)
        if (!f.temporary.empty()) std::remove(f.temporary.c_str());
}

int OutputFiles::Create(const std::string& file_name) {
    File f;
    f.final = (fs::path(m_folder) / file_name).string();
    // A hidden name next to the final one, unique to this process; O_EXCL
    // never reuses a file that is there already.
    const std::string stem =
        (fs::path(m_folder) / ("." + file_name + ".tmp" + std::to_string(getpid()))).string();
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        f.temporary = stem + (attempt == 0 ? "" : "-" + std::to_string(attempt));
        fd = open(f.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw ToolError(f.final + ": cannot write: " + std::strerror(errno));
    m_files.push_back(f);
    return fd;
}

void OutputFiles::Write(const std::string& file_name, const std::vector<float>& samples,
                        int32_t sample_rate) {
    const int fd = Create(file_name);
    WriteFloatWav(fd, m_files.back().final, samples, sample_rate);
}

std::string OutputFiles::Reserve(const std::string& file_name) {
    close(Create(file_name));
    return m_files.back().temporary;
}

std::vector<std::string> OutputFiles::Commit() {
    std::vector<std::string> written;
    for (File& f : m_files) {
        if (std::rename(f.temporary.c_str(), f.final.c_str()) != 0)
            throw ToolError(f.final + ": cannot write: " + std::strerror(errno));
        f.temporary.clear();
        written.push_back(f.final);
    }
    return written;
}

}  // namespace vxtool
