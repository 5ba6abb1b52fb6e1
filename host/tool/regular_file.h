// The tool opens only regular files: a FIFO, a device or a socket given as a
// patch, a WAV or a deliverable would block or never end.
#pragma once

#include <string>

namespace vxtool {

// Every file the tool reads (patch, WAV, MIDI file, deliverable) is checked
// here first, so that all say why they cannot be read in one form. Throws
// ToolError "<path>: <kind>, not a regular file" ("a folder", "a FIFO", ...)
// when path (symbolic links followed) is there but is not a regular file,
// and "<path>: cannot read: <reason>" ("No such file or directory",
// "Permission denied", ...) when it cannot be opened for reading.
void RequireRegularFile(const std::string& path);

// "a folder", "a FIFO", "a device", "a socket", "a regular file", ...; ""
// when path is missing.
std::string FileKind(const std::string& path);

// Why path cannot be opened as a regular file, for a line that names it
// already: "<kind>, not a regular file", "a symbolic link to a missing file
// (<target>)", "cannot read: <reason>"; "" for a regular file.
std::string NotRegularReason(const std::string& path);

}  // namespace vxtool
