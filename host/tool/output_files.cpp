#include "output_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

#include "regular_file.h"
#include "tool_error.h"

namespace vxtool {

namespace fs = std::filesystem;

namespace {

// The part of path that exists: path itself, or its nearest existing parent
// ("." for a relative path none of whose parts exists).
fs::path ExistingPart(fs::path path) {
    std::error_code error;
    while (!path.empty() && !fs::exists(path, error)) path = path.parent_path();
    return path.empty() ? fs::path(".") : path;
}

// The longest file name the folder's file system takes.
size_t NameMax(const std::string& folder) {
    const long max = pathconf(ExistingPart(folder).c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<size_t>(max) : 255;
}

// A hidden name in the folder, unique to this process, taken by make (which
// answers false with errno set when it cannot); EEXIST tries the next one.
// The process that made a temporary file, from its name
// ".vxhost-<pid>-<n>.tmp"; 0 when the name is not of that form.
pid_t TemporaryOwner(const std::string& name) {
    const std::string head = ".vxhost-", tail = ".tmp";
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const size_t dash = name.find('-', head.size());
    if (dash == std::string::npos || dash == head.size() || dash - head.size() > 9) return 0;
    pid_t pid = 0;
    for (size_t i = head.size(); i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// Removes the temporary files that renders killed outright (SIGKILL, a
// crash) left in the folder: those whose process no longer exists. Another
// living render's files are left alone. (A file kept aside while renaming,
// ".old", may be the only copy of an earlier output: it is never removed.)
void RemoveStaleTemporaries(const std::string& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const pid_t owner = TemporaryOwner(it->path().filename().string());
        if (owner > 0 && owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH)
            unlink(it->path().c_str());
    }
}

std::string TakeHiddenName(const std::string& folder, const char* suffix,
                           const std::function<bool(const std::string&)>& make) {
    static int counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = (fs::path(folder) / (".vxhost-" + std::to_string(getpid()) +
                                                      "-" + std::to_string(counter++) + suffix))
                                     .string();
        if (make(name)) return name;
        if (errno != EEXIST) break;
    }
    return "";
}

}  // namespace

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

std::string MidiOutputFileName(const std::string& instance, const std::string& pin) {
    return SanitiseFileName(instance + "." + pin) + ".mid";
}

OutputFiles::OutputFiles(std::string folder) : m_folder(std::move(folder)) {
    const fs::path existing = ExistingPart(m_folder);
    const std::string kind = FileKind(existing.string());
    if (kind != "a folder") {
        const std::string where = existing == fs::path(m_folder) ? "" : " (" + existing.string() + ")";
        throw ToolError(m_folder + ": cannot be the output folder: " + kind + where +
                        " is in the way");
    }
    if (access(existing.c_str(), W_OK | X_OK) != 0)
        throw ToolError(m_folder + ": cannot write in " + existing.string() + ": " +
                        std::strerror(errno));
}

OutputFiles::~OutputFiles() {
    Discard();
    if (m_lock >= 0) close(m_lock);
    m_signals.reset();
}

void OutputFiles::Discard() {
    if (m_committed) return;
    for (File& f : m_files) {
        if (!f.temporary.empty()) unlink(f.temporary.c_str());
        f.temporary.clear();
    }
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it) rmdir(it->c_str());
    m_created.clear();
}

std::string OutputFiles::Path(const std::string& file_name) const {
    return (fs::path(m_folder) / file_name).string();
}

void OutputFiles::Check(const std::string& file_name) const {
    const std::string path = Path(file_name);
    const size_t name_max = NameMax(m_folder);
    if (file_name.size() > name_max)
        throw ToolError(path + ": file name too long (" + std::to_string(file_name.size()) +
                        " bytes; the file system takes at most " + std::to_string(name_max) + ")");
    if (fs::absolute(path).string().size() >= PATH_MAX)
        throw ToolError(path + ": path too long (at most " + std::to_string(PATH_MAX - 1) +
                        " bytes)");
    const std::string kind = FileKind(path);
    if (!kind.empty() && kind != "a regular file")
        throw ToolError(path + ": " + kind + " is in the way of the output file");
}

void OutputFiles::ThrowIfSignalled() const { ThrowIfStopSignalled(); }

void OutputFiles::CreateFolder() {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path p = m_folder; !p.empty() && !fs::exists(p, error); p = p.parent_path())
        missing.push_back(p);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (mkdir(it->c_str(), 0777) != 0 && errno != EEXIST)
            throw ToolError(m_folder + ": cannot create the output folder: " +
                            std::strerror(errno));
        m_created.push_back(it->string());
    }
}

void OutputFiles::Lock() {
    m_lock = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_lock < 0)
        throw ToolError(m_folder + ": cannot open the output folder: " + std::strerror(errno));
    // Two renders into one folder would mix their files: the second fails at
    // once rather than wait for a render of unknown length.
    if (flock(m_lock, LOCK_EX | LOCK_NB) != 0)
        throw ToolError(errno == EWOULDBLOCK
                            ? m_folder + ": another vxhost render is writing here"
                            : m_folder + ": cannot lock the output folder: " +
                                  std::strerror(errno));
}

int OutputFiles::Create(const std::string& file_name) {
    if (!m_signals) m_signals = std::make_unique<StopSignals>();
    ThrowIfSignalled();
    if (m_files.empty()) {
        CreateFolder();
        Lock();
        RemoveStaleTemporaries(m_folder);
    }
    File f;
    f.final = Path(file_name);
    int fd = -1;
    f.temporary = TakeHiddenName(m_folder, ".tmp", [&fd](const std::string& name) {
        fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return fd >= 0;
    });
    if (fd < 0) throw ToolError(f.final + ": cannot write: " + std::strerror(errno));
    m_files.push_back(f);
    return fd;
}

std::unique_ptr<FloatWavWriter> OutputFiles::StartWav(const std::string& file_name,
                                                      int32_t sample_rate) {
    const int fd = Create(file_name);
    return std::make_unique<FloatWavWriter>(fd, m_files.back().final, sample_rate);
}

void OutputFiles::Write(const std::string& file_name, const std::vector<float>& samples,
                        int32_t sample_rate) {
    const std::unique_ptr<FloatWavWriter> wav = StartWav(file_name, sample_rate);
    wav->Append(samples.data(), samples.size());
    wav->Finish();
}

std::string OutputFiles::Reserve(const std::string& file_name) {
    close(Create(file_name));
    return m_files.back().temporary;
}

std::vector<std::string> OutputFiles::Commit() {
    // The renames run to their end (or are undone) whatever arrives meanwhile.
    const HoldStopSignals hold;
    ThrowIfSignalled();
    for (const File& f : m_files) Check(fs::path(f.final).filename().string());

    // Renames one by one; an earlier file at a final name is kept aside
    // (linked, or renamed when the file system has no links) until all are
    // done.
    size_t done = 0;
    try {
        for (; done < m_files.size(); ++done) {
            File& f = m_files[done];
            if (FileKind(f.final) == "a regular file") {
                f.kept = TakeHiddenName(m_folder, ".old", [&f](const std::string& name) {
                    return link(f.final.c_str(), name.c_str()) == 0 ||
                           (errno != EEXIST && rename(f.final.c_str(), name.c_str()) == 0);
                });
                if (f.kept.empty())
                    throw ToolError(f.final + ": cannot keep the earlier file aside: " +
                                    std::strerror(errno));
            }
            if (rename(f.temporary.c_str(), f.final.c_str()) != 0) {
                const int why = errno;
                if (!f.kept.empty()) rename(f.kept.c_str(), f.final.c_str());
                f.kept.clear();
                throw ToolError(f.final + ": cannot write: " + std::strerror(why));
            }
            f.temporary.clear();
        }
    } catch (const ToolError&) {
        // Puts back what the renames so far replaced.
        for (size_t i = done; i-- > 0;) {
            File& f = m_files[i];
            if (!f.kept.empty()) rename(f.kept.c_str(), f.final.c_str());
            else unlink(f.final.c_str());
        }
        throw;
    }

    std::vector<std::string> written;
    for (File& f : m_files) {
        if (!f.kept.empty()) unlink(f.kept.c_str());
        written.push_back(f.final);
    }
    m_committed = true;
    return written;
}

}  // namespace vxtool
