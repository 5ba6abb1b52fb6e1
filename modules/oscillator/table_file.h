// The table file "VAROza.dat", where the wave tables that cost additive
// synthesis are kept between runs, in the platform's system directory: its
// path, its reader and its writer, and the check file beside it.
//
// The table file has no header and no room for a checksum, and its layout
// stays as it is (other hosts' oscillators may share it). Damage that still
// looks plausible (a block of zeros, rows halved, one wave's rows in
// another's place) would be played, so every writer here also writes a
// check file beside it, "VAROza.crc": the CRC-32 of the table file's bytes.
// A table file is read only when the check file is there and holds its CRC;
// otherwise the tables are computed again and both files rewritten, as for
// a file of the wrong size. This covers:
// - a table file from a build without check files, or from another host:
//   computed once more and rewritten with its check (nothing tells good rows
//   from damaged ones short of computing them);
// - a check file missing, damaged or not a regular file: the same;
// - another process writing both files at the same time: each file is
//   replaced whole by a rename, and every writer writes the same bytes, so a
//   reader that meets one writer's table file and another's check file
//   still finds them matching; a damaged file being replaced is refused (and
//   the tables computed) until its check matches;
// - a system directory that cannot be written: the tables are computed at
//   every first open of a process and played from memory, without a word.
// The CRC costs about a millisecond of a cached open (the file is read
// anyway); damage is never reported, only repaired.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace osc {

// The table file: eight headerless blocks of little-endian 4-byte values.
constexpr const char* kTableFileName = "VAROza.dat";
constexpr size_t kTableFileSize = 2494464;
constexpr size_t kPathSize = 300;
// The check file beside it: "crc32 ", the table file's CRC-32 in eight
// lowercase hex digits, and a line feed. Its name is as long as the table
// file's, so that its path fits wherever the table file's does.
constexpr const char* kCheckFileName = "VAROza.crc";
constexpr size_t kCheckTextSize = 15;

// The full paths of the table file and of its check file in a buffer of
// kPathSize; false when they do not fit.
bool TableFilePath(char (&path)[kPathSize]);
bool CheckFilePath(char (&path)[kPathSize]);
// The check file's text for a table file whose CRC-32 is crc.
std::string CheckFileText(uint32_t crc);
// Reads and checks the file into the tables; false (tables untouched in
// blocks 1 to 7 only where the caller must regenerate) when the check file
// is missing, not a regular file, or does not hold the CRC-32 of the table
// file's bytes, or when the table file is missing, not a regular file, of
// another size, short, holds a wave value that is not a number or lies
// beyond its rows' peak, or pitch tables other than ComputePitchTables
// gives.
bool ReadTableFile(const char* path, const char* check_path);
// Writes the table file, then its check file, each through a temporary file
// and a rename; false on failure and when something other than a regular
// file (a FIFO, a folder) is in either place.
bool WriteTableFile(const char* path, const char* check_path);

}  // namespace osc
