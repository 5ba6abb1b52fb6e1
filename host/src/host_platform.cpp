#include "vx_host/host_platform.h"

#include <cstdio>

#include "vx_platform/platform.h"

namespace vxhost {

namespace {
// The platform whose answers the modules get now.
HostPlatform* g_owner = nullptr;
}  // namespace

HostPlatform::HostPlatform(const HostConfig& config) : m_config(config) {
    g_owner = this;
    vxp::SetSystemDirectory(m_config.cache_directory);
    vxp::ClearLoadedExecutables();
    for (const std::string& name : m_config.loaded_executables) vxp::RegisterLoadedExecutable(name);
    vxp::SetMessageSink(&HostPlatform::OnMessage, this);
}

HostPlatform::~HostPlatform() {
    if (g_owner != this) return;
    g_owner = nullptr;
    vxp::SetMessageSink(nullptr, nullptr);
}

void HostPlatform::OnMessage(void* self, const char* text, const char* caption) {
    auto* platform = static_cast<HostPlatform*>(self);
    platform->m_messages.push_back(PlatformMessage{caption, text});
    if (platform->m_config.print_messages) std::fprintf(stderr, "[%s] %s\n", caption, text);
}

}  // namespace vxhost
