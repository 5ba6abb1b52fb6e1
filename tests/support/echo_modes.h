// The host's three echo modes for a panel's own writes, and a name for each
// that reads in a trace and is valid in a test name.
#pragma once

#include "vx_host/host.h"

namespace vxtest {

inline constexpr vxhost::EchoMode kEchoModes[] = {
    vxhost::EchoMode::None, vxhost::EchoMode::DuringWrite, vxhost::EchoMode::AfterWrite};

inline const char* EchoModeName(vxhost::EchoMode mode) {
    switch (mode) {
    case vxhost::EchoMode::None: return "no_echo";
    case vxhost::EchoMode::DuringWrite: return "echo_during_write";
    case vxhost::EchoMode::AfterWrite: return "echo_after_write";
    }
    return "?";
}

}  // namespace vxtest
