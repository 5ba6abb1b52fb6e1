#include "vx_sdk2/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

std::FILE* OpenRegularFile(const char* path) {
    if (path == nullptr) return nullptr;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    const int flags = fcntl(fd, F_GETFL);
    // Reads of a regular file never block; the flag is cleared all the same,
    // so the stream behaves as one opened the ordinary way.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
    return file;
}

bool IsNonRegularFile(const char* path) {
    struct stat st {};
    return path != nullptr && stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace vx
