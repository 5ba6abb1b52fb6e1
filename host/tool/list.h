// `vxhost list [<dir>]`: one line per deliverable (file ending .vxm or .vxp)
// in a folder, in name order: its name and id, or why it is not a module.
// Without a folder, every folder of the module search in search order.
#pragma once

#include <ostream>
#include <string>

#include "module_search.h"

namespace vxtool {

// Throws ToolError when the folder cannot be read; a file that does not load
// (or exits, crashes or hangs while loaded, each in a child process,
// child_load.h) is reported on its own line.
void PrintList(const std::string& folder, std::ostream& out);

// PrintList for each folder the search looks in; one that cannot be read (a
// VXHOST_MODULES entry that does not exist) is reported on its own line.
void PrintSearchList(const ModuleSearch& search, std::ostream& out);

}  // namespace vxtool
