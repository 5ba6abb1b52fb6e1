// The countdown of an idle process function: the module keeps working for
// one block after its input stopped streaming, then asks the host to sleep on
// every call while the idle function stays installed.
#pragma once

#include <climits>
#include <cstdint>

#include "vx_sdk2/VXModule_base.h"

namespace vx {

// Subtracts this call's frames from countdown (set to BlockSize when the idle
// function was chosen) and asks to sleep once it is at or below 0. The count
// stops at 0, so a host that keeps calling for hours never overflows it.
inline void CountDownToSleep(VXModule_base& module, int32_t& countdown, int32_t sampleFrames) {
    countdown = countdown > sampleFrames ? countdown - sampleFrames : 0;
    if (countdown <= 0) module.CallHost(HM_SLEEP);
}

// Adds one to a count of samples that may keep running as long as the host
// calls (a gate closed for days); the count stops at the largest int32.
inline void CountUpSaturating(int32_t& count) {
    if (count < INT32_MAX) ++count;
}

}  // namespace vx
