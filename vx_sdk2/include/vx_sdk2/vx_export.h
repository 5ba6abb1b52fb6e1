// The two exports every deliverable of the current interface offers, written
// once: a module states its identity and its classes, and VX_EXPORT_MODULE
// writes getModuleProperties and makeModule for it.
//
//   static const vx::Identity kIdentity = {"Name", "id", "About", 2230};
//   VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
//
// A module whose identity needs more than fixed texts writes its own
// properties expression with VX_EXPORT_MODULE_WITH (index and properties are
// in scope there).
#pragma once

#include <cstdint>
#include <new>

#include "vx_sdk2/vx_records.h"

namespace vx {

struct Identity {
    const char* name;
    const char* id;
    const char* about;
    int32_t sdk_version;
    // Most modules write the version for every index, before they look at it;
    // some write it for index 0 only.
    bool version_for_index0_only = false;
    int32_t flags = 0;        // written when non-zero
    int32_t extra_flags = 0;  // written when non-zero
};

// Fills the record for index 0 and returns 1; returns 0 for any other index.
int32_t FillProperties(const Identity& identity, int32_t index, VXModuleProperties* properties);

// Marks a module without a panel side.
struct NoPanel {};

template <class Side>
void* MakeSide(VXHostCallback host, int32_t host_data) {
    try {
        Side* side = new (std::nothrow) Side(host, host_data);
        return side ? static_cast<void*>(side->Record()) : nullptr;
    } catch (...) {
        // The new-expression has released the memory already.
        return nullptr;
    }
}

template <>
inline void* MakeSide<NoPanel>(VXHostCallback, int32_t) {
    return nullptr;
}

template <class Audio, class Panel>
void* MakeModule(int32_t index, int32_t type, VXHostCallback host, int32_t host_data) {
    if (index != 0) return nullptr;
    if (type == VX_TYPE_AUDIO) return MakeSide<Audio>(host, host_data);
    if (type == VX_TYPE_GUI) return MakeSide<Panel>(host, host_data);
    return nullptr;
}

}  // namespace vx

#define VX_EXPORT extern "C" __attribute__((visibility("default")))

#define VX_EXPORT_MODULE_WITH(PROPERTIES_EXPR, AUDIO, PANEL)                                  \
    VX_EXPORT int32_t getModuleProperties(int32_t index, VXModuleProperties* properties) {   \
        return (PROPERTIES_EXPR);                                                            \
    }                                                                                        \
    VX_EXPORT void* makeModule(int32_t index, int32_t type, VXHostCallback host,             \
                               int32_t host_data) {                                          \
        return ::vx::MakeModule<AUDIO, PANEL>(index, type, host, host_data);                 \
    }

#define VX_EXPORT_MODULE(IDENTITY, AUDIO, PANEL) \
    VX_EXPORT_MODULE_WITH(::vx::FillProperties(IDENTITY, index, properties), AUDIO, PANEL)
