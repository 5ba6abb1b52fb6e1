// `vxhost info` and `vxhost list` load each deliverable in a child process,
// as plug-in hosts and validators scan: a deliverable that calls exit,
// crashes or hangs while it is loaded and described ends or stalls only the
// child, is reported by name, and the tool goes on (list to the next file).
#pragma once

#include <functional>
#include <string>

namespace vxtool {

// How long the child may take to answer before it is killed.
constexpr int kChildAnswerSeconds = 10;

// Runs describe (which loads the deliverable at path) in a child process and
// returns the text it returned. Throws ToolError: with the message of what
// describe threw, as it is; or "<path>: exited with status <n> while
// loading", "<path>: ended by signal <n> (<name>) while loading",
// "<path>: did not answer within 10 s".
std::string DescribeInChild(const std::string& path,
                            const std::function<std::string()>& describe);

}  // namespace vxtool
