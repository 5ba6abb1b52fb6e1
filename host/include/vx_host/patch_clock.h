// Where the patch stands in time: the host's clock (the next block's first
// sample) and whether the patch has started. The Host owns it and moves it;
// the routing reads it to date what the panel sides send between blocks.
#pragma once

#include <cstdint>

namespace vxhost {

struct PatchClock {
    int64_t now = 0;
    bool started = false;
};

}  // namespace vxhost
