#include "exit_guard.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "vx_host/module_call.h"

namespace vxtool {

namespace {

// Kept apart from static destruction: the guard runs among the exit handlers.
std::string* g_context = nullptr;
std::function<void()>* g_cleanup = nullptr;  // the living ExitCleanup's

void Guard() {
    const vxhost::ModuleCall* call = vxhost::ModuleCall::Running();
    if (call == nullptr) return;
    if (g_cleanup != nullptr) (*g_cleanup)();
    std::fprintf(stderr, "error: %s: %s: the module ended the program (exit)\n",
                 g_context != nullptr ? g_context->c_str() : "vxhost", call->Describe().c_str());
    std::fflush(stderr);
    _exit(1);
}

}  // namespace

void InstallExitGuard(const std::string& context) {
    if (g_context == nullptr) {
        g_context = new std::string(context);
        std::atexit(&Guard);
    } else {
        *g_context = context;
    }
}

ExitCleanup::ExitCleanup(std::function<void()> cleanup) {
    g_cleanup = new std::function<void()>(std::move(cleanup));
}

ExitCleanup::~ExitCleanup() {
    delete g_cleanup;
    g_cleanup = nullptr;
}

}  // namespace vxtool
