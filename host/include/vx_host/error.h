// The one exception type of libvxhost. Its message is a single line that
// names the place (library path, instance, pin or wire) and what went wrong,
// so that a command-line tool can print it as it is.
#pragma once

#include <stdexcept>
#include <string>

namespace vxhost {

class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vxhost
