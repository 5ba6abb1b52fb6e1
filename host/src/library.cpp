#include "vx_host/library.h"

#include <dlfcn.h>

#include <cstring>

#include "vx_host/error.h"
#include "vx_host/module_text.h"

namespace vxhost {

std::shared_ptr<Library> Library::Load(const std::string& path) {
    if (path.empty()) throw HostError("library: empty path");
    // dlopen searches the library path for a bare name; a deliverable is a file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;

    std::shared_ptr<Library> library(new Library());
    library->m_path = path;
    dlerror();
    library->m_handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library->m_handle == nullptr) {
        const char* why = dlerror();
        throw HostError(path + ": cannot load: " + (why ? why : "unknown error"));
    }
    library->m_get_properties = reinterpret_cast<VXGetModulePropertiesFn>(
        dlsym(library->m_handle, "getModuleProperties"));
    library->m_make_module =
        reinterpret_cast<VXMakeModuleFn>(dlsym(library->m_handle, "makeModule"));
    if (library->m_get_properties == nullptr || library->m_make_module == nullptr) {
        if (dlsym(library->m_handle, "main") != nullptr) {
            throw HostError(path +
                            ": exports only 'main' (older interface), which this host does not "
                            "drive");
        }
        throw HostError(path + ": not a module: missing export '" +
                        (library->m_get_properties == nullptr ? "getModuleProperties"
                                                              : "makeModule") +
                        "'");
    }

    VXModuleProperties properties;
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

int32_t Library::GetModuleProperties(int32_t index, VXModuleProperties* properties) const {
    return m_get_properties(index, properties);
}

void* Library::MakeModule(int32_t index, int32_t type, VXHostCallback host,
                          int32_t host_data) const {
    return m_make_module(index, type, host, host_data);
}

}  // namespace vxhost
