// A folder of this process's own, for what modules write as they run (the
// host's system directory for cached files): parallel validator processes
// never share a file, and every run starts without one. Removed at exit.
#pragma once

#include <string>

namespace validator {

const std::string& ScratchDirectory();

}  // namespace validator
