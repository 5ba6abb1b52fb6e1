// The figures examples/README.md states about the renders of the example
// patches (levels in volts, values a control output takes), checked on each
// render to the digits the README gives them: a figure that no longer
// matches its render fails here, whichever of the two changed.
#pragma once

#include <string>

#include "example_promises.h"

namespace tooltest {

// Checks the figures stated for the patch with this file name (none for a
// patch the README gives none of).
void CheckStatedFigures(const std::string& patch_file, const ExampleRender& render);

}  // namespace tooltest
