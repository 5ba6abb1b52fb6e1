// A recorded audio output that is 0 for the whole render is most often a
// module left switched off (an "Active" or gate input nobody set) rather than
// what the user meant: the render succeeds, with a warning that names the
// output and, when they are few, the inputs that may be the cause.
#pragma once

#include <string>
#include <vector>

#include "vx_host/instance.h"

namespace vxtool {

// At most this many unwired inputs at 0 V are named as a likely cause; a
// longer list would point nowhere in particular.
constexpr size_t kMaxSuspectInputs = 5;

// "warning: <instance>.<pin> is 0 for the whole render" when samples holds
// only zeros (-0 too), followed by "; <instance>'s unwired inputs at 0 V:
// '<name>', ..." when the instance has one to kMaxSuspectInputs input pins
// of volts (audio or float, with an audio side) that nothing wires or feeds
// and whose value is 0. "" when a sample is not 0, or none was recorded.
std::string SilentOutputWarning(const vxhost::Instance& instance, const std::string& pin,
                                const std::vector<float>& samples);

}  // namespace vxtool
