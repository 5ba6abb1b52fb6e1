// Helpers for the tests that run vxhost: run the built tool as a child
// process (no shell: arguments are passed as they are), a fresh temporary
// folder per test (temp_dir.h), and sound files written and read back with
// libsndfile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace tooltest {

inline std::string FixturePath() { return std::string(VX_FIXTURE_DIR) + "/fixture_module.vxm"; }
inline std::string Fixture2150Path() {
    return std::string(VX_FIXTURE_DIR) + "/fixture_module_2150.vxm";
}
inline std::string SvfPath() {
    return std::string(VX_MODULE_DIR) + "/state_variable_filter.vxm";
}

struct ToolResult {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs vxhost with args, in the working directory cwd (empty: the test's),
// with standard input from /dev/null and no other descriptor open but
// standard output and error.
// A run that takes more than a minute is killed and fails the test (a tool
// that waits on a FIFO must not hang the suite).
ToolResult RunTool(const std::vector<std::string>& args, const std::string& cwd = "");

struct RunOptions {
    std::string cwd;                       // empty: the test's
    std::vector<std::string> environment;  // "NAME=value", added or replacing
    size_t address_space_limit = 0;        // bytes (RLIMIT_AS); 0: none
    size_t file_size_limit = 0;            // bytes (RLIMIT_FSIZE); 0: none
    size_t open_file_limit = 0;            // descriptors (RLIMIT_NOFILE); 0: none
    std::vector<int> ignored_signals;      // set to SIG_IGN before the program starts
};
ToolResult RunTool(const std::vector<std::string>& args, const RunOptions& options);
// Runs another program (args[0], looked up on PATH unless it holds a '/')
// the same way.
ToolResult RunProgram(const std::vector<std::string>& args, const RunOptions& options = {});

// err less the progress lines ("vxhost: rendered ..."), which a render
// prints once it has taken a second of wall-clock time: on a loaded machine
// (or in the sanitizer build) any render may.
std::string WithoutProgress(const std::string& err);

using vxtest::TempDir;

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
bool Exists(const std::string& path);
// Every file and folder under path, recursively, with each regular file's
// contents: "a/", "a/b.wav=<contents>", "p|" for a FIFO. Two snapshots are
// equal when nothing under path was written, added or removed.
std::vector<std::string> Snapshot(const std::string& path);
// The names in a folder, sorted; empty when it does not exist.
std::vector<std::string> FolderNames(const std::string& path);
// Lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

struct Sound {
    int sample_rate = 0;
    int channels = 0;
    int format = 0;  // libsndfile's SF_FORMAT_* word
    std::vector<float> samples;  // interleaved
};
// The example patch `vxhost render --help` prints: the text
// between the lines "{" and "}".
std::string HelpSamplePatch();

// Writes a 32-bit float WAV (channels interleaved in samples).
void WriteWav(const std::string& path, const std::vector<float>& samples, int sample_rate,
              int channels = 1);
// Reads a sound file; fails the test (and returns an empty Sound) when it
// cannot.
Sound ReadWav(const std::string& path);

}  // namespace tooltest
