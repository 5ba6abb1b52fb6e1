// The count behind "run out one block, then sleep", free of any module type,
// so that both interfaces' modules share it: the count is set to the block
// size when the idle process function is chosen and counts down the frames of
// every call after.
#pragma once

#include <cstdint>

namespace vx {

// Subtracts this call's frames from countdown and tells whether it is used
// up (at or below 0). The count stops at 0, so a host that keeps calling for
// hours never overflows it; a call without frames (0 or, from a host that
// sends nonsense, fewer) takes nothing off and never adds to it.
inline bool CountDownFrames(int32_t& countdown, int32_t sampleFrames) {
    if (sampleFrames < 0) sampleFrames = 0;
    countdown = countdown > sampleFrames ? countdown - sampleFrames : 0;
    return countdown <= 0;
}

}  // namespace vx
