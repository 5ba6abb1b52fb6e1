// One instance's sample clock: what HM_SAMPLE_CLOCK and HM_BUFFER_BASE
// answer. The audio side moves it; the panel side reads it to date its
// transcript entries. Times are 64-bit absolute sample counts; modules see
// the low 32 bits.
#pragma once

#include <cstdint>

namespace vxhost {

struct InstanceClock {
    int64_t now = 0;          // what HM_SAMPLE_CLOCK answers
    int64_t buffer_base = 0;  // what HM_BUFFER_BASE answers: the block's first sample

    uint32_t Now() const { return static_cast<uint32_t>(now); }
    uint32_t BufferBase() const { return static_cast<uint32_t>(buffer_base); }
};

}  // namespace vxhost
