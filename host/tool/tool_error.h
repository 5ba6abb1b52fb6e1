// The tool's own failures (bad patch, unreadable file, bad folder). Like the
// host's HostError, the message is one line naming the place, printed by
// main as "error: <message>".
#pragma once

#include <stdexcept>
#include <string>

namespace vxtool {

class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vxtool
