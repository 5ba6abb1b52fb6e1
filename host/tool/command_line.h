// vxhost's command line, read with CLI11, and its mistakes told in the one
// style of the tool's errors: a single line "error: ..." on standard error
// that names the argument at fault and lists what is accepted in its place
// (the subcommands, or the usage of the subcommand given), exit status 2.
// CLI11's own messages ("A subcommand is required", "patch is required")
// name neither, and lack the "error:" every other failure starts with.
#pragma once

#include <iosfwd>

namespace CLI {
class App;
}

namespace vxtool {

// The exit status of a command-line mistake.
constexpr int kUsageStatus = 2;

// Parses argv into app (its subcommands already added, each with at most one
// positional argument; one of them is required). Returns -1 when the command
// line is good and the tool goes on; otherwise the status to exit with: 0
// after --help or --version (printed on out), kUsageStatus after a mistake
// (told on err).
int ParseCommandLine(CLI::App& app, int argc, char** argv, std::ostream& out,
                     std::ostream& err);

}  // namespace vxtool
