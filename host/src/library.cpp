/*
 * Loads a module's shared object and gives one way to read its properties and create modules,
 * whichever interface it exports. Load finds the exports and copies the identity; a non-null
 * m_legacy_main then makes the later calls take the older interface's path. The destructor unloads
 * the code, so a Library has to outlive the modules made from it.
 */
#include "vx_host/library.h"

#include <dlfcn.h>

#include <cstring>

#include "legacy_adapter.h"
#include "vx_host/error.h"
#include "vx_host/module_text.h"

namespace vxhost {

std::shared_ptr<Library> Library::Load(const std::string& path) {
    if (path.empty()) throw HostError("library: empty path");
    // dlopen searches the library path for a bare name; a deliverable is a file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;

    // Owned from the start, so that each throw below runs the destructor, which closes the handle
    // if dlopen gave one.
    std::shared_ptr<Library> library(new Library());
    library->m_path = path;
    // Clears an earlier error, so that the text read after a failed dlopen belongs to this load.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here and not in a later call; RTLD_LOCAL keeps one
    // module's symbols from resolving those of another.
    library->m_handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library->m_handle == nullptr) {
        const char* why = dlerror();
        throw HostError(path + ": cannot load: " + (why ? why : "unknown error"));
    }
    library->m_get_properties = reinterpret_cast<VXGetModulePropertiesFn>(
        dlsym(library->m_handle, "getModuleProperties"));
    library->m_make_module =
        reinterpret_cast<VXMakeModuleFn>(dlsym(library->m_handle, "makeModule"));
    // The older interface is tried only when a current export is missing, so a file that has both
    // kinds is driven through the current one.
    if (library->m_get_properties == nullptr || library->m_make_module == nullptr) {
        library->m_legacy_main =
            reinterpret_cast<VXLegacyMainFn>(dlsym(library->m_handle, "main"));
        if (library->m_legacy_main != nullptr) {
            LegacyIdentity legacy;
            std::string why;
            if (!ReadLegacyIdentity(library->m_legacy_main, legacy, why))
                throw HostError(path + ": older interface: " + why);
            library->m_identity.name = legacy.name;
            library->m_identity.id = legacy.id;
            library->m_identity.about = legacy.about;
            library->m_identity.legacy = true;
            return library;
        }
        throw HostError(path + ": not a module: missing export '" +
                        (library->m_get_properties == nullptr ? "getModuleProperties"
                                                              : "makeModule") +
                        "'");
    }

    VXModuleProperties properties;
    // Fields the module does not fill in stay null or zero, and BoundedText turns a null text into
    // an empty string.
    std::memset(&properties, 0, sizeof properties);
    if (library->m_get_properties(0, &properties) == 0) {
        throw HostError(path + ": getModuleProperties(0) answered false");
    }
    ModuleIdentity& identity = library->m_identity;
    identity.name = BoundedText(properties.name);
    identity.id = BoundedText(properties.id);
    identity.about = BoundedText(properties.about);
    identity.extra_flags = properties.extra_flags;
    identity.flags = properties.flags;
    identity.sdk_version = properties.sdk_version;
    return library;
}

Library::~Library() {
    if (m_handle != nullptr) dlclose(m_handle);
}

// For the older interface the answer comes from the identity read at load, without calling the
// module. The texts point into this Library and are valid only as long as it lives; the other
// fields are left as the caller set them.
int32_t Library::GetModuleProperties(int32_t index, VXModuleProperties* properties) const {
    if (m_legacy_main != nullptr) {
        if (index != 0 || properties == nullptr) return 0;
        properties->name = m_identity.name.c_str();
        properties->id = m_identity.id.c_str();
        properties->about = m_identity.about.c_str();
        return 1;
    }
    return m_get_properties(index, properties);
}

void* Library::MakeModule(int32_t index, int32_t type, VXHostCallback host,
                          int32_t host_data) const {
    if (m_legacy_main != nullptr) {
        // An older deliverable holds one module, at index 0, and makes audio sides only.
        if (index != 0 || type != VX_TYPE_AUDIO) return nullptr;
        return MakeLegacyModule(m_legacy_main, host, host_data);
    }
    return m_make_module(index, type, host, host_data);
}

}  // namespace vxhost
