// One loaded deliverable: the shared library opened with dlopen, its two
// exports and the identity it reports for index 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vx_sdk2/vx_records.h"

namespace vxhost {

// What getModuleProperties(0, ...) reported, texts copied.
struct ModuleIdentity {
    std::string name;
    std::string id;
    std::string about;
    int32_t extra_flags = 0;
    int32_t flags = 0;
    int32_t sdk_version = 0;
};

class Library {
public:
    // Opens the library and reads its identity. Throws HostError (naming the
    // path) when it cannot be loaded, lacks getModuleProperties or
    // makeModule, or answers false for index 0. A path without a slash is
    // taken relative to the working directory, not searched for.
    static std::shared_ptr<Library> Load(const std::string& path);

    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const std::string& Path() const { return m_path; }
    const ModuleIdentity& Identity() const { return m_identity; }

    // The raw exports, for tests and for the instances.
    int32_t GetModuleProperties(int32_t index, VXModuleProperties* properties) const;
    void* MakeModule(int32_t index, int32_t type, VXHostCallback host, int32_t host_data) const;

private:
    Library() = default;

    std::string m_path;
    void* m_handle = nullptr;
    VXGetModulePropertiesFn m_get_properties = nullptr;
    VXMakeModuleFn m_make_module = nullptr;
    ModuleIdentity m_identity;
};

}  // namespace vxhost
