/*
 * Registers an exit handler that tells a module's exit from the tool's own and turns the former
 * into an error line and status 1. The two scoped classes fill global slots that the handler
 * reads, for cleanup and for the name of what is loading.
 */
#include "exit_guard.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "vx_host/module_call.h"

namespace vxtool {

namespace {

// Kept apart from static destruction: the guard runs among the exit handlers.
std::string* g_context = nullptr;
pid_t g_guarded = 0;                         // the process that installed it
std::atomic<bool> g_done{false};             // the tool's own exit follows
std::function<void()>* g_cleanup = nullptr;  // the living ExitCleanup's
std::string* g_loading = nullptr;            // the living ExitWhileLoading's

void Guard() {
    // A forked child inherits the exit handlers, so the pid tells it apart; returning lets its
    // exit go on unchanged.
    if (getpid() != g_guarded || g_done) return;
    const vxhost::ModuleCall* call = vxhost::ModuleCall::Running();
    if (g_cleanup != nullptr) (*g_cleanup)();
    const std::string what =
        call != nullptr      ? call->Describe() + ": the module ended the program (exit)"
        : g_loading != nullptr ? *g_loading + ": exited while loading"
                               : std::string("a module ended the program (exit)");
    std::fprintf(stderr, "error: %s: %s\n", g_context != nullptr ? g_context->c_str() : "vxhost",
                 what.c_str());
    std::fflush(stderr);
    // Exit is already under way and calling it again is undefined; _exit sets the new status and
    // skips the remaining handlers.
    _exit(1);
}

}  // namespace

void InstallExitGuard(const std::string& context) {
    if (g_context == nullptr) {
        g_context = new std::string(context);
        g_guarded = getpid();
        std::atexit(&Guard);
    } else {
        *g_context = context;
    }
}

// Must come before the tool's own exit, which Guard would otherwise report as a module's.
void ExitGuardDone() { g_done = true; }

// There is one slot, so only one ExitCleanup may live at a time; the same holds for
// ExitWhileLoading.
ExitCleanup::ExitCleanup(std::function<void()> cleanup) {
    g_cleanup = new std::function<void()>(std::move(cleanup));
}

ExitCleanup::~ExitCleanup() {
    delete g_cleanup;
    g_cleanup = nullptr;
}

ExitWhileLoading::ExitWhileLoading(const std::string& what) { g_loading = new std::string(what); }

ExitWhileLoading::~ExitWhileLoading() {
    delete g_loading;
    g_loading = nullptr;
}

}  // namespace vxtool
