// The tool must not end with status 0 while a module is running: a module
// that calls exit inside one of the host's calls would otherwise pass for a
// finished command. The guard turns such an exit into the tool's one error
// line (naming the instance and the call) and exit status 1.
#pragma once

#include <functional>
#include <string>

namespace vxtool {

// context heads the error line: what the tool works on (the patch file,
// the deliverable, the folder). Installs the guard once; later calls only
// change the context.
void InstallExitGuard(const std::string& context);

// While it lives, an exit that the guard catches runs cleanup first (the
// render's files under their temporary names are removed, as a failed
// render's are).
class ExitCleanup {
public:
    explicit ExitCleanup(std::function<void()> cleanup);
    ~ExitCleanup();
    ExitCleanup(const ExitCleanup&) = delete;
    ExitCleanup& operator=(const ExitCleanup&) = delete;
};

}  // namespace vxtool
