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

void RequireRegularFile(const std::string& path) {
    const std::string kind = FileKind(path);
    if (!kind.empty() && kind != "a regular file")
        throw ToolError(path + ": " + kind + ", not a regular file");
    // Opened only once it is known not to be a FIFO, which would block.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ToolError(path + ": cannot read: " + std::strerror(errno));
    close(fd);
}

}  // namespace vxtool
