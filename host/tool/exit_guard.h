// The tool must not end with status 0 while a module is running: a module
// that calls exit inside one of the host's calls, while its library is
// loaded, or from a thread of its own would otherwise pass for a finished
// command. The guard turns such an exit into the tool's one error line
// (naming the instance and the call, or the module being loaded) and exit
// status 1.
#pragma once

#include <functional>
#include <string>

namespace vxtool {

// context heads the error line: what the tool works on (the patch file,
// the deliverable, the folder). Installs the guard once; later calls only
// change the context. Only the process that installed it is guarded (a
// child that loads a module on the tool's behalf ends as the module makes
// it end).
void InstallExitGuard(const std::string& context);

// The tool's work is done: the exit that follows is its own.
void ExitGuardDone();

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

// While it lives, a module is being loaded: an exit outside the host's calls
// (in the library's constructor, in getModuleProperties, in a thread the
// library started) is reported as "<what>: exited while loading".
class ExitWhileLoading {
public:
    explicit ExitWhileLoading(const std::string& what);
    ~ExitWhileLoading();
    ExitWhileLoading(const ExitWhileLoading&) = delete;
    ExitWhileLoading& operator=(const ExitWhileLoading&) = delete;
};

}  // namespace vxtool
