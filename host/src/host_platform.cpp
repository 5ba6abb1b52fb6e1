// The platform services as this host answers them: the cache directory and
// the loaded executables come from the configuration, message boxes are kept
// and shown on standard error.
#include <cstdio>

#include "vx_host/host.h"
#include "vx_platform/platform.h"

namespace vxhost {

namespace {
// The host whose answers the platform gives now.
Host* g_platform_owner = nullptr;
}  // namespace

void Host::InstallPlatform() {
    g_platform_owner = this;
    vxp::SetSystemDirectory(m_config.cache_directory);
    vxp::ClearLoadedExecutables();
    for (const std::string& name : m_config.loaded_executables) vxp::RegisterLoadedExecutable(name);
    vxp::SetMessageSink(&Host::OnMessage, this);
}

void Host::ReleasePlatform() {
    if (g_platform_owner != this) return;
    g_platform_owner = nullptr;
    vxp::SetMessageSink(nullptr, nullptr);
}

void Host::OnMessage(void* host, const char* text, const char* caption) {
    Host* self = static_cast<Host*>(host);
    self->m_messages.push_back(Message{caption, text});
    if (self->m_config.print_messages) std::fprintf(stderr, "[%s] %s\n", caption, text);
}

}  // namespace vxhost
