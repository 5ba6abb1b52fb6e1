// The countdown of an idle process function: the module keeps working for
// one block after its input stopped streaming, then asks the host to sleep on
// every call while the idle function stays installed.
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

// Adds one to a count of samples that may keep running as long as the host
// calls (a gate closed for days); the count stops at the largest int32.
inline void CountUpSaturating(int32_t& count) {
    if (count < INT32_MAX) ++count;
}

}  // namespace vx
