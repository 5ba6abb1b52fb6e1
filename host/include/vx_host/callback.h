// The host callback handed to makeModule. One entry serves both sides: it
// reads the tag of the caller's record ('VXPL' audio side, 'VXPM' panel
// side), finds the target through the record's host_data word (a handle the
// host registered and passed to makeModule) and dispatches by record type.
#pragma once

#include <cstdint>

#include "vx_sdk2/vx_records.h"

namespace vxhost {

class CallbackTarget {
public:
    virtual ~CallbackTarget() = default;
    virtual int32_t OnAudioRequest(VXModuleRecord* record, int32_t opcode, int32_t index,
                                   int32_t value, void* ptr, float opt) = 0;
    virtual int32_t OnPanelRequest(VXGuiRecord* record, int32_t opcode, int32_t index,
                                   int32_t value, void* ptr, float opt) = 0;
};

// Registers a target and returns its handle (never 0), the host_data word to
// pass to makeModule. Thread-safe; targets must unregister before they die.
int32_t RegisterCallbackTarget(CallbackTarget* target);
void UnregisterCallbackTarget(int32_t handle);

// The callback entry. Requests from an unknown handle or an unknown record
// tag answer 0.
VXHostCallback HostCallback();

}  // namespace vxhost
