// Opening a file a module reads. A module opens files whose names come from
// outside (a folder the user controls, a path typed into a pin); a FIFO there
// would block the open or the read forever, a device could be read without
// end. Such a file is treated as one that cannot be opened.
#pragma once

#include <cstdio>

namespace vx {

// Opens path for reading ("rb") when it is a regular file (symbolic links
// followed); null when it is missing, unreadable or anything else (a FIFO, a
// folder, a device, a socket). Never blocks: the file is opened non-blocking
// and checked on the open descriptor, so nothing can swap it in between.
std::FILE* OpenRegularFile(const char* path);

// Whether path names something other than a regular file (a FIFO, a folder,
// a device...; symbolic links followed). False when it is missing.
bool IsNonRegularFile(const char* path);

}  // namespace vx
