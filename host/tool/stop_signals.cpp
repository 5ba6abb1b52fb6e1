/*
 * A handler keeps the first caught signal in one process-wide flag; ThrowIfStopSignalled turns it
 * into an exception, and the StopSignals destructor raises it again.
 */
#include "stop_signals.h"

#include <cstring>
#include <iterator>
#include <string>

#include "tool_error.h"

namespace vxtool {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
static_assert(std::size(kSignals) == StopSignals::kCount);

volatile sig_atomic_t g_caught = 0;

extern "C" void NoteSignal(int signal) {
    // The first signal wins: SIGTERM after SIGINT leaves SIGINT here.
    if (g_caught == 0) g_caught = signal;
}

sigset_t SignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    return set;
}

}  // namespace

StopSignals::StopSignals() {
    g_caught = 0;
    struct sigaction note {};
    note.sa_handler = &NoteSignal;
    sigemptyset(&note.sa_mask);
    note.sa_flags = 0;  // no SA_RESTART: a blocked write returns EINTR
    for (size_t i = 0; i < kCount; ++i) {
        // A skipped signal keeps m_installed false, so the destructor leaves it alone.
        if (sigaction(kSignals[i], nullptr, &m_previous[i]) != 0 ||
            m_previous[i].sa_handler == SIG_IGN)
            continue;
        m_installed[i] = sigaction(kSignals[i], &note, nullptr) == 0;
    }
}

StopSignals::~StopSignals() {
    // Restoring comes before raise, or NoteSignal would merely note the signal again.
    for (size_t i = 0; i < kCount; ++i)
        if (m_installed[i]) sigaction(kSignals[i], &m_previous[i], nullptr);
    const int caught = g_caught;
    g_caught = 0;
    if (caught != 0) raise(caught);
}

void ThrowIfStopSignalled() {
    // The flag stays set, so later calls throw too.
    const int caught = g_caught;
    if (caught != 0) throw ToolError(std::string("stopped by ") + strsignal(caught));
}

HoldStopSignals::HoldStopSignals() {
    const sigset_t set = SignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &m_previous);
}

// Restores the earlier mask, so signals blocked before stay blocked.
HoldStopSignals::~HoldStopSignals() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

}  // namespace vxtool
