/*
 * Keeps the process-wide target and finds out which entry points a shared library exports, by
 * loading it and looking up their symbols.
 */
#include "target.h"

#include <dlfcn.h>

#include "vx_host/library.h"
#include "vx_host/error.h"

namespace validator {

namespace {
Target g_target;
}

const Target& TheTarget() { return g_target; }
void SetTarget(const Target& target) { g_target = target; }

Interface ProbeInterface(const std::string& path, std::string* error, bool* older_only) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        if (error != nullptr) *error = why != nullptr ? why : "dlopen failed";
        return Interface::Unloadable;
    }
    const bool current = dlsym(handle, "getModuleProperties") != nullptr &&
                         dlsym(handle, "makeModule") != nullptr;
    const bool older = dlsym(handle, "main") != nullptr;
    dlclose(handle);
    // Set before the host tries the library, so it is true for a main-only library even when the
    // result is Current.
    if (older_only != nullptr) *older_only = older && !current;
    if (current) return Interface::Current;
    // Once our host learns the older interface, such deliverables are driven
    // like the others.
    if (older) {
        // Only whether Load throws matters here; its result is dropped. A HostError falls through
        // to the Older answer below, with the message naming the missing exports.
        try {
            vxhost::Library::Load(path);
            return Interface::Current;
        } catch (const vxhost::HostError&) {
        }
    }
    if (error != nullptr)
        *error = older ? "exports only main (the older interface)"
                       : "exports neither getModuleProperties/makeModule nor main";
    return older ? Interface::Older : Interface::Unloadable;
}

}  // namespace validator
