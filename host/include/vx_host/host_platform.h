// The platform services as a host answers them to its modules: the system
// directory for cached files and the executables reported as loaded come
// from the host's configuration; message boxes are kept and, if asked,
// printed on standard error. The platform state is one per process: the
// newest HostPlatform alive owns it. When the owner is destroyed, the one
// created before it (the newest still alive) takes it back, or, with none
// left, the platform's defaults return; destroying one that does not own
// it changes nothing.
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
    // Installs this platform's answers.
    void Install();

    const HostConfig& m_config;
    std::vector<PlatformMessage> m_messages;
    HostPlatform* m_below;  // the platform created before this one and still alive
};

}  // namespace vxhost
