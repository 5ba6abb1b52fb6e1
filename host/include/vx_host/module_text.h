// Texts a module hands the host (its name, pin names and texts, list
// texts, panel texts) are read bounded: a module's text that is not
// terminated within kMaxModuleText bytes is cut there.
#pragma once

#include <cstddef>
#include <string>

namespace vxhost {

// A module's zero-terminated text, read up to kMaxModuleText bytes.
constexpr size_t kMaxModuleText = 65536;
std::string BoundedText(const void* text);

}  // namespace vxhost
