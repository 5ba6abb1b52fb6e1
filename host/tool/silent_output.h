// A recorded audio output that is 0 for the whole render is most often a
// module left switched off (an "Active" or gate input nobody set) rather than
// what the user meant: the render succeeds, with a warning that names the
// output and, when they are few, the inputs that may be the cause.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vx_host/instance.h"

namespace vxtool {

// At most this many unwired inputs at 0 V are named as a likely cause; a
// longer list would point nowhere in particular.
constexpr size_t kMaxSuspectInputs = 5;

// Whether every sample of a stream is 0 (-0 too), kept block by block so
// that a recording streamed to disk needs no copy of its samples.
class SilenceWatch {
public:
    void Add(const float* samples, size_t count) {
        m_seen = m_seen || count > 0;
        for (size_t i = 0; i < count && m_silent; ++i) m_silent = samples[i] == 0.0f;
    }
    // True when samples were added and all were 0.
    bool Silent() const { return m_seen && m_silent; }

private:
    bool m_seen = false;
    bool m_silent = true;
};

// "warning: <instance>.<pin> is 0 for the whole render" when the watched
// stream was silent, followed by "; <instance>'s unwired inputs at 0 V:
// '<name>', ..." when the instance has one to kMaxSuspectInputs input pins
// of volts (audio or float, with an audio side) that nothing wires or feeds
// and whose value is 0. "" when a sample is not 0, or none was recorded.
std::string SilentOutputWarning(const vxhost::Instance& instance, const std::string& pin,
                                const SilenceWatch& watch);

}  // namespace vxtool
