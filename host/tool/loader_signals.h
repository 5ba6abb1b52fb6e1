// The signals around the child processes that `vxhost info` and `vxhost
// list` load deliverables in (child_load.h). Each loader runs in a process
// group of its own, so that what a deliverable starts while it is loaded (a
// process it forks) can be ended with it: the group is killed with SIGKILL
// when the loader has answered, has ended or is given up, and when the tool
// is stopped. A process that leaves the group on purpose (setsid) is beyond
// this reach.
//
// How this differs from stop_signals.h: a render notes SIGINT, SIGTERM and
// SIGHUP in a flag and stops between blocks, so that it can remove its files
// first. info and list have no files to remove, only loaders, which the
// handler here kills itself (kill is async-signal-safe) before the signal
// ends the tool at once, with the signal's status.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>

namespace vxtool {

// While it lives (one at a time):
//  - SIGINT, SIGTERM and SIGHUP, each unless the tool ignores it (nohup),
//    kill the group of every loader started through Fork and not yet ended,
//    then end the tool as the signal would have;
//  - SIGCHLD is blocked but inside ppoll with WakeMask(), which it
//    interrupts: a loader that ends is seen at once, even when a process it
//    started keeps its pipe open.
class LoaderSignals {
public:
    // Loaders alive at one time, at most.
    static constexpr size_t kMaxLoaders = 64;

    LoaderSignals();
    ~LoaderSignals();
    LoaderSignals(const LoaderSignals&) = delete;
    LoaderSignals& operator=(const LoaderSignals&) = delete;

    // fork, the child leading a process group of its own. In the parent:
    // the child's pid, or -1 (errno set) when no process could be made or
    // kMaxLoaders are alive. In the child: 0, with the signal dispositions
    // and the signal mask it had before this object was made.
    pid_t Fork();

    // Kills the loader's group and the loader itself (SIGKILL) and reaps
    // the loader. Its status (as waitpid gives it) is of no use when it was
    // still running.
    void End(pid_t pid);

    // The mask for ppoll: the one before this object, SIGCHLD let through.
    const sigset_t& WakeMask() const { return m_wake_mask; }

private:
    sigset_t m_previous_mask{};
    sigset_t m_wake_mask{};
};

}  // namespace vxtool
