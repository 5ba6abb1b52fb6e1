// SIGINT, SIGTERM and SIGHUP while a render writes its files. They are
// caught into a flag rather than held back: the render (between blocks) and
// the file writer (between writes, and when a slow write is interrupted) ask
// it and stop at once, the files under their temporary names are removed,
// and only then does the signal end the process as it would have. Signals
// are held back only around the renames that make the new outputs visible.
#pragma once

#include <signal.h>

#include <cstddef>

namespace vxtool {

// While it lives: a handler that notes the signal, for each of the three
// whose disposition is not SIG_IGN (a signal the user made the process
// ignore, as nohup does, stays ignored). The handler does not restart
// interrupted calls, so that a write blocked on a slow disk returns.
class StopSignals {
public:
    static constexpr size_t kCount = 3;  // SIGINT, SIGTERM, SIGHUP

    StopSignals();
    // Restores the earlier dispositions, then raises a signal that was
    // caught, so that the process ends as that signal would have ended it.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction m_previous[kCount]{};
    bool m_installed[kCount]{};
};

// Throws ToolError "stopped by <signal>" when one of the three was caught.
void ThrowIfStopSignalled();

// While it lives, the three signals are blocked, so that the renames it
// covers run to their end, none of their calls interrupted (EINTR) where a
// file system lets a signal interrupt them; one that arrived is caught when
// it ends.
class HoldStopSignals {
public:
    HoldStopSignals();
    ~HoldStopSignals();
    HoldStopSignals(const HoldStopSignals&) = delete;
    HoldStopSignals& operator=(const HoldStopSignals&) = delete;

private:
    sigset_t m_previous{};
};

}  // namespace vxtool
