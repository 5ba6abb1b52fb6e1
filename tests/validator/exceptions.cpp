/*
 * Keeps a fixed table of the check failures that are let pass and searches it, top to bottom, by
 * deliverable, check and pin.
 */
#include "exceptions.h"

#include <vector>

namespace validator {

namespace {

// deliverable, check, pin, reason, finding
const std::vector<Exception> kExceptions = {
    {"tempo_clock", Check::Cuts, "Freq", "read once per process call, at its first sample", false},
    {"tempo_clock", Check::Cuts, "Cycles", "read once per process call, at its first sample", false},
    {"tempo_clock", Check::Cuts, "Reset", "read once per process call, at its first sample", false},
    {"wave_osc", Check::Cuts, "Soft Sync",
     "a soft-sync reset reads Initial Phase at the call's clock, the same for every frame", false},
    {"wave_osc", Check::Cuts, "Pulse Width",
     "read at the first frame of the call by several waveforms", false},
    {"ladder_filter", Check::Instances, "*",
     "its instances share one anti-denormal offset, which flips sign after every call", false},
    {"ladder_filter", Check::Reopen, "*",
     "the anti-denormal offset, which flips sign after every call, is the library's: an open "
     "does not set it back",
     false},
    {"wave_osc", Check::Names, "",
     "the four hidden pins (places 0 to 3, private, shared with the panel) carry no name", false},
};

}  // namespace

// The result points into the static table, so callers must not free it, and it stays valid while
// the program runs.
const Exception* FindException(const std::string& deliverable, Check check,
                               const std::string& pin) {
    for (const Exception& e : kExceptions) {
        if (deliverable != e.deliverable || check != e.check) continue;
        // The wildcard works one way: a "*" row matches whatever pin is asked for, but asking for
        // "*" finds only "*" rows, so "*" with Cuts on tempo_clock gives null.
        if (std::string(e.pin) == "*" || pin == e.pin) return &e;
    }
    return nullptr;
}

}  // namespace validator
