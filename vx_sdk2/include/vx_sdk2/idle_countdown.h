// The countdown of an idle process function: the module keeps working for
// one block after its input stopped streaming, then asks the host to sleep on
// every call while the idle function stays installed. A module may sleep only
// while none of the inputs that could still change its outputs streams.
#pragma once

#include <climits>
#include <cstdint>

#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/block_countdown.h"

namespace vx {

// Counts down this call's frames (CountDownFrames; countdown set to
// BlockSize when the idle function was chosen) and asks to sleep once the
// count is used up.
inline void CountDownToSleep(VXModule_base& module, int32_t& countdown, int32_t sampleFrames) {
    if (CountDownFrames(countdown, sampleFrames)) module.CallHost(HM_SLEEP);
}

// Whether the module's pin (audio-side index) streams: a streaming input
// changes nothing by events, so a module that sleeps would miss it.
inline bool Streams(VXModule_base& module, int32_t index) {
    const VXPin* pin = module.GetPin(index);
    return pin != nullptr && pin->GetStatus() == ST_STREAMING;
}

// Adds one to a count of samples that may keep running as long as the host
// calls (a gate closed for days); the count stops at the largest int32.
inline void CountUpSaturating(int32_t& count) {
    if (count < INT32_MAX) ++count;
}

}  // namespace vx
