// The idle countdown of an older-interface module: the framework's count
// (vx::CountDownFrames), and a request to sleep once it is used up, made only
// when no event waits in the wrapper's queue (a queued event must still be
// delivered at its time stamp).
#pragma once

#include <cstdint>

#include "vx_sdk/VXModule_base.h"
#include "vx_sdk2/block_countdown.h"

namespace legacy {

// Counts down this call's frames (countdown set to BlockSize when the idle
// function was chosen) and asks to sleep once the count is used up, the
// module may_sleep and no event is queued.
inline void CountDownToSleep(VXModule_base& module, int32_t& countdown, int32_t sampleFrames,
                             bool may_sleep = true) {
    if (vx::CountDownFrames(countdown, sampleFrames) && may_sleep && !module.EventsPending())
        module.CallHost(LH_SLEEP);
}

}  // namespace legacy
