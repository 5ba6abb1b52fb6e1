// A recorded audio output that is 0 for the whole render is most often a
// module left switched off (an "Active" or gate input nobody set) rather than
// what the user meant: the render succeeds, with a warning that names the
// output and where its silence starts. The silence is followed back along the
// wires to the furthest instance upstream whose outputs into the chain are
// all 0 for the whole render, and the warning names that instance's unwired
// inputs at 0 V, when they are few, as the likely cause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vx_host/host.h"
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

// A SilenceWatch on every audio output that a wire leads from, so that the
// silence of a recorded output can be followed upstream.
class WiredSilence {
public:
    // Watches the wired audio outputs of every instance from the next block
    // on (after the wires are made, before the render runs).
    void Watch(vxhost::Host& host);
    // Whether the output (table index) was watched and 0 for the whole render.
    bool Silent(const vxhost::Instance& instance, int32_t pin) const;

private:
    // Keyed by instance and pin; a map keeps each watch where the host's
    // sink points.
    std::map<std::pair<const vxhost::Instance*, int32_t>, SilenceWatch> m_watches;
};

// "warning: <instance>.<pin> is 0 for the whole render" when the watched
// stream was silent, then where the silence starts: the furthest instance
// upstream whose wired outputs into the chain were all 0 too (of equally
// far ones, the first reached through the inputs in table order). When that
// is another instance: "; the silence starts at <source>". Then, when the
// instance where it starts has one to kMaxSuspectInputs input pins of volts
// (audio or float, with an audio side) that nothing wires or feeds and whose
// value is 0: ": '<name>' is unwired and 0 V" (": '<a>', '<b>' are ..."),
// after "; <instance>" when the silence starts at the recorded instance
// itself. "" when a sample is not 0, or none was recorded.
std::string SilentOutputWarning(const vxhost::Instance& instance, const std::string& pin,
                                const SilenceWatch& watch, const WiredSilence& wired);

}  // namespace vxtool
