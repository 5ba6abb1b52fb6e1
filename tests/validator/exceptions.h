// Where a deliverable is allowed to fail a check, one row each: which check,
// which output pin ("*" for all of them), and why. Rows marked as a finding
// are faults of the deliverable that its owner has yet to fix (the replay
// seed is in the validator's note); the others are the module's documented
// behaviour. Keep it small: a row weakens the suite for that module.
#pragma once

#include <string>

namespace validator {

enum class Check {
    Finite,     // finite output for finite input (pin: the output)
    Instances,  // instances at once run as each would alone (pin: "*")
    // Output independent of where the host cuts a block (pin: an input the
    // module reads once per process call, which that check holds constant).
    Cuts,
    Names,  // every pin has a name (pin: "" for the unnamed ones)
    // A second open runs as the first (pin: "*").
    Reopen,
};

struct Exception {
    const char* deliverable;
    Check check;
    const char* pin;
    const char* reason;
    bool finding;
};

// The row for this deliverable, check and pin, or null.
const Exception* FindException(const std::string& deliverable, Check check,
                               const std::string& pin);

}  // namespace validator
