#include "regular_file.h"

#include <sys/stat.h>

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
}

}  // namespace vxtool
