/*
 * Classifies a path with stat, which follows links and opens nothing, then turns the kind into an
 * exception or a reason text; an empty kind means that stat failed, whatever the cause.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tool_error.h"

namespace vxtool {

std::string FileKind(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "";
    if (S_ISREG(st.st_mode)) return "a regular file";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "a special file";
}

std::string NotRegularReason(const std::string& path) {
    const std::string kind = FileKind(path);
    if (kind == "a regular file") return "";
    if (!kind.empty()) return kind + ", not a regular file";
    struct stat st {};
    // FileKind does not pass errno on, so stat runs again to recover it.
    const int stat_error = stat(path.c_str(), &st) == 0 ? 0 : errno;
    // stat fails on a dangling link, but lstat looks at the link itself and succeeds.
    if (stat_error == ENOENT && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char target[4096];
        // readlink adds no terminating null, so the string is built from the returned length.
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        return "a symbolic link to a missing file (" +
               (n >= 0 ? std::string(target, static_cast<size_t>(n)) : std::string("?")) + ")";
    }
    return std::string("cannot read: ") + std::strerror(stat_error);
}

void RequireRegularFile(const std::string& path) {
    const std::string kind = FileKind(path);
    // An empty kind falls through, so that open supplies the reason.
    if (!kind.empty() && kind != "a regular file")
        throw ToolError(path + ": " + kind + ", not a regular file");
    // Opened only once it is known not to be a FIFO, which would block.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ToolError(path + ": cannot read: " + std::strerror(errno));
    close(fd);
}

}  // namespace vxtool
