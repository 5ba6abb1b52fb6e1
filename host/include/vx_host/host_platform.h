// The platform services as a host answers them to its modules: the system
// directory for cached files and the executables reported as loaded come
// from the host's configuration; message boxes are kept and, if asked,
// printed on standard error. The platform state is one per process: the
// newest HostPlatform owns it until it is destroyed.
#pragma once

#include <string>
#include <vector>

#include "vx_host/config.h"

namespace vxhost {

struct PlatformMessage {
    std::string caption;
    std::string text;
};

class HostPlatform {
public:
    explicit HostPlatform(const HostConfig& config);
    ~HostPlatform();
    HostPlatform(const HostPlatform&) = delete;
    HostPlatform& operator=(const HostPlatform&) = delete;

    const std::vector<PlatformMessage>& Messages() const { return m_messages; }

private:
    static void OnMessage(void* self, const char* text, const char* caption);

    const HostConfig& m_config;
    std::vector<PlatformMessage> m_messages;
};

}  // namespace vxhost
