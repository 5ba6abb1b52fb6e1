// The deliverable this validator process checks and the seed of its run,
// set once from the command line (validator_main.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace validator {

struct Target {
    std::string path;  // the .vxm / .vxp file
    std::string name;  // its file name without the extension
    uint64_t seed = 0;
    std::string self;  // this program, for runs in a fresh process
    // The deliverable exports only `main`; our host drives it through its
    // adapter, which offers no interface version and no process pointer.
    bool older_interface = false;
};

const Target& TheTarget();
void SetTarget(const Target& target);

// Which entry points a deliverable exports.
enum class Interface {
    Current,   // getModuleProperties and makeModule
    Older,     // only main (the older interface), and our host cannot load it
    Unloadable,
};
// error: why it does not load (Unloadable) or what it lacks (Older).
// older: set when the deliverable exports only `main`, driven or not.
Interface ProbeInterface(const std::string& path, std::string* error, bool* older);

}  // namespace validator
