#include "loader_signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace vxtool {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kStops = std::size(kStopSignals);

// What the handlers read: the loaders alive (0 in a free slot) and the
// dispositions to go back to.
volatile sig_atomic_t g_loaders[LoaderSignals::kMaxLoaders] = {};
struct sigaction g_previous_stop[kStops] = {};
bool g_installed_stop[kStops] = {};
struct sigaction g_previous_child = {};

// kill() given 0 or -1 for a pid reaches the tool's own group or every
// process there is, and waitpid any child: a loader's pid is above 1, and
// nothing else is ever killed or waited for here.
bool IsLoader(pid_t pid) { return pid > 1; }

// Kills a loader's group, and the loader in case it is not (yet) a group of
// its own.
void KillLoader(pid_t pid) {
    if (!IsLoader(pid)) return;
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
}

extern "C" void KillLoadersAndStop(int signal) {
    for (volatile sig_atomic_t& loader : g_loaders) KillLoader(loader);
    // The signal is blocked while its handler runs: raised again under the
    // earlier disposition, it ends the tool as soon as the handler returns.
    for (size_t i = 0; i < kStops; ++i)
        if (kStopSignals[i] == signal) sigaction(signal, &g_previous_stop[i], nullptr);
    raise(signal);
}

// Its only work is to interrupt ppoll.
extern "C" void WakeOnChild(int) {}

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals) sigaddset(&set, s);
    return set;
}

// Back to the dispositions from before LoaderSignals (in a loader, and when
// it ends).
void RestoreDispositions() {
    for (size_t i = 0; i < kStops; ++i) {
        if (g_installed_stop[i]) sigaction(kStopSignals[i], &g_previous_stop[i], nullptr);
    }
    sigaction(SIGCHLD, &g_previous_child, nullptr);
}

}  // namespace

LoaderSignals::LoaderSignals() {
    for (volatile sig_atomic_t& loader : g_loaders) loader = 0;
    struct sigaction stop {};
    stop.sa_handler = &KillLoadersAndStop;
    // Every stop signal is held while one is handled: the loaders are killed
    // once, and the first signal is the one that ends the tool.
    stop.sa_mask = StopSet();
    for (size_t i = 0; i < kStops; ++i) {
        g_installed_stop[i] = false;
        if (sigaction(kStopSignals[i], nullptr, &g_previous_stop[i]) != 0 ||
            g_previous_stop[i].sa_handler == SIG_IGN)
            continue;
        g_installed_stop[i] = sigaction(kStopSignals[i], &stop, nullptr) == 0;
    }
    struct sigaction child {};
    child.sa_handler = &WakeOnChild;
    sigemptyset(&child.sa_mask);
    child.sa_flags = SA_NOCLDSTOP;
    sigaction(SIGCHLD, &child, &g_previous_child);

    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &block, &m_previous_mask);
    m_wake_mask = m_previous_mask;
    sigdelset(&m_wake_mask, SIGCHLD);
}

LoaderSignals::~LoaderSignals() {
    for (volatile sig_atomic_t& loader : g_loaders)
        if (loader > 0) End(loader);
    RestoreDispositions();
    pthread_sigmask(SIG_SETMASK, &m_previous_mask, nullptr);
}

pid_t LoaderSignals::Fork() {
    volatile sig_atomic_t* slot = nullptr;
    for (volatile sig_atomic_t& loader : g_loaders) {
        if (loader == 0) {
            slot = &loader;
            break;
        }
    }
    if (slot == nullptr) {
        errno = EAGAIN;
        return -1;
    }
    // A stop signal between fork and the loader's entry in g_loaders would
    // leave the loader running: they wait until it is entered.
    const sigset_t stops = StopSet();
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, &stops, &mask);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        RestoreDispositions();
        pthread_sigmask(SIG_SETMASK, &m_previous_mask, nullptr);
        return 0;
    }
    const int why = errno;
    if (pid > 0) {
        // Both sides set the group, so that it exists whichever runs first.
        setpgid(pid, pid);
        *slot = pid;
    }
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    errno = why;
    return pid;
}

void LoaderSignals::End(pid_t pid) {
    if (!IsLoader(pid)) return;
    KillLoader(pid);
    // Out of the table once killed, before it is reaped (after which its pid
    // may name another process).
    for (volatile sig_atomic_t& loader : g_loaders)
        if (loader == pid) loader = 0;
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace vxtool
