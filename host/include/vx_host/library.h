// One loaded deliverable: the shared library opened with dlopen, its two
// exports and the identity it reports for index 0. A deliverable of the
// older interface exports only `main`; it is driven through an adapter that
// gives it the current interface's audio-side record (legacy_adapter.h), and
// its identity comes from the module itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vx_sdk/vx_legacy_records.h"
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
    bool legacy = false;  // the older interface: `main` only, no interface version
};

class Library {
public:
    // Opens the library and reads its identity. Throws HostError (naming the
    // path) when it cannot be loaded, lacks getModuleProperties or
    // makeModule (and `main`), or answers false for index 0. A path without a slash is
    // taken relative to the working directory, not searched for.
    static std::shared_ptr<Library> Load(const std::string& path);

    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const std::string& Path() const { return m_path; }
    const ModuleIdentity& Identity() const { return m_identity; }

    // The raw exports, for tests and for the instances. For the older
    // interface: index 0 gives the identity read at load, and makeModule
    // with index 0 and type 1 creates the module behind an adapter.
    int32_t GetModuleProperties(int32_t index, VXModuleProperties* properties) const;
    void* MakeModule(int32_t index, int32_t type, VXHostCallback host, int32_t host_data) const;

private:
    Library() = default;

    std::string m_path;
    void* m_handle = nullptr;
    VXGetModulePropertiesFn m_get_properties = nullptr;
    VXMakeModuleFn m_make_module = nullptr;
    VXLegacyMainFn m_legacy_main = nullptr;
    ModuleIdentity m_identity;
};

}  // namespace vxhost
