// The MIDI a deliverable sent on one output pin, as our host recorded it:
// (clock, word) pairs in the order they left.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vx_host/vx_host.h"

namespace midi_test {

using Sent = std::vector<std::pair<int64_t, int32_t>>;  // (clock, word)

inline Sent Recorded(const vxhost::Host& host, const std::string& instance,
                     const std::string& pin) {
    Sent out;
    for (const vxhost::TimedMidi& m : host.RecordedMidi(instance, pin))
        out.push_back({m.clock, m.message});
    return out;
}

}  // namespace midi_test
