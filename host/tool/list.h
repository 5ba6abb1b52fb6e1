// `vxhost list <dir>`: one line per deliverable (file ending .vxm or .vxp)
// in a folder, in name order: its name and id, or why it is not a module.
#pragma once

#include <ostream>
#include <string>

namespace vxtool {

// Throws ToolError when the folder cannot be read; a file that does not load
// is reported on its own line.
void PrintList(const std::string& folder, std::ostream& out);

}  // namespace vxtool
