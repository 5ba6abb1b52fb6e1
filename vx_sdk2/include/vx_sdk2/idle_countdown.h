// The countdown of an idle process function: the module keeps filtering for
// one block after its input stopped streaming, then asks the host to sleep on
// every call while the idle function stays installed.
#pragma once

#include <cstdint>

#include "vx_sdk2/VXModule_base.h"

namespace vx {

// Subtracts this call's frames from countdown (set to BlockSize when the idle
// function was chosen) and asks to sleep once it is at or below 0.
inline void CountDownToSleep(VXModule_base& module, int32_t& countdown, int32_t sampleFrames) {
    countdown -= sampleFrames;
    if (countdown <= 0) module.CallHost(HM_SLEEP);
}

}  // namespace vx
