// `vxhost info <deliverable>`: the module's identity and its pin table as the
// host sees it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace vxtool {

// Pin flag bits in words, "UI_COMMUNICATION|ALSO_DSP"; bits without a name
// as hex ("0x800"); "-" for none.
std::string PinFlagWords(int32_t flags);

// Loads the deliverable in a host of its own, in a child process
// (child_load.h), and prints its description. Throws ToolError when it
// cannot be loaded or created, or ends or hangs the child.
void PrintInfo(const std::string& path, std::ostream& out);

}  // namespace vxtool
