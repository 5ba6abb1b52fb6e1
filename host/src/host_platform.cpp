#include "vx_host/host_platform.h"

#include <cstdio>
#include <string>

#include "vx_host/printable_text.h"
#include "vx_platform/platform.h"

namespace vxhost {

namespace {
// The newest platform alive, whose answers the modules get now; each links to
// the one created before it (m_below), so that ownership goes back down this
// stack as platforms are destroyed, in any order.
HostPlatform* g_owner = nullptr;
}  // namespace

HostPlatform::HostPlatform(const HostConfig& config) : m_config(config), m_below(g_owner) {
    g_owner = this;
    Install();
}

HostPlatform::~HostPlatform() {
    if (g_owner != this) {
        // Not the owner: only leave the stack.
        for (HostPlatform* p = g_owner; p != nullptr; p = p->m_below) {
            if (p->m_below == this) {
                p->m_below = m_below;
                break;
            }
        }
        return;
    }
    g_owner = m_below;
    if (g_owner != nullptr) {
        g_owner->Install();
        return;
    }
    vxp::SetMessageSink(nullptr, nullptr);
    vxp::SetSystemDirectory(std::string());
    vxp::ClearLoadedExecutables();
}

void HostPlatform::Install() {
    vxp::SetSystemDirectory(m_config.cache_directory);
    vxp::ClearLoadedExecutables();
    for (const std::string& name : m_config.loaded_executables) vxp::RegisterLoadedExecutable(name);
    vxp::SetMessageSink(&HostPlatform::OnMessage, this);
}

void HostPlatform::OnMessage(void* self, const char* text, const char* caption) {
    auto* platform = static_cast<HostPlatform*>(self);
    platform->m_messages.push_back(PlatformMessage{caption, text});
    // A message box may hold several lines and any bytes; it is printed as
    // one line, escaped.
    if (platform->m_config.print_messages)
        std::fprintf(stderr, "[%s] %s\n", PrintableText(caption).c_str(),
                     PrintableText(text).c_str());
}

}  // namespace vxhost
