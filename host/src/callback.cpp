/*
 * Routes requests from modules to the host object behind each record. A target is registered for a
 * handle, the record carries that handle in host_data, and Entry picks the record type by its tag,
 * looks the handle up and calls the target. One mutex guards the table they share.
 */
#include "vx_host/callback.h"

#include <mutex>
#include <unordered_map>

namespace vxhost {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<int32_t, CallbackTarget*> targets;
    // Handles start at 1, so a record whose host_data is 0 finds no target.
    int32_t next = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

// The lock ends with the lookup, so a target may register or unregister others during its request.
CallbackTarget* Find(int32_t handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.targets.find(handle);
    return it == r.targets.end() ? nullptr : it->second;
}

int32_t Entry(void* record, int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) {
    if (record == nullptr) return 0;
    // Both record types must begin with this 32-bit tag.
    const uint32_t tag = *static_cast<const uint32_t*>(record);
    if (tag == VX_TAG_MODULE) {
        auto* r = static_cast<VXModuleRecord*>(record);
        CallbackTarget* target = Find(r->host_data);
        return target ? target->OnAudioRequest(r, opcode, index, value, ptr, opt) : 0;
    }
    if (tag == VX_TAG_GUI) {
        auto* r = static_cast<VXGuiRecord*>(record);
        CallbackTarget* target = Find(r->host_data);
        return target ? target->OnPanelRequest(r, opcode, index, value, ptr, opt) : 0;
    }
    return 0;
}

}  // namespace

int32_t RegisterCallbackTarget(CallbackTarget* target) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    int32_t handle = r.next++;
    if (r.next <= 0) r.next = 1;
    r.targets[handle] = target;
    return handle;
}

void UnregisterCallbackTarget(int32_t handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.targets.erase(handle);
}

VXHostCallback HostCallback() { return &Entry; }

}  // namespace vxhost
