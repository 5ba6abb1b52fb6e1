/*
 * Copies a module's text, reading at most kMaxModuleText bytes; null gives an empty string.
 */
#include "vx_host/module_text.h"

#include <cstring>

namespace vxhost {

std::string BoundedText(const void* text) {
    if (text == nullptr) return std::string();
    const char* chars = static_cast<const char*>(text);
    return std::string(chars, strnlen(chars, kMaxModuleText));
}

}  // namespace vxhost
