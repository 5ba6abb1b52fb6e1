// A value from the patch ("pins" or "panel") set on a pin of the host. Both
// fields read a value the same way: a number and a text go to the host as
// they are (it reads them by the pin's data type); true/false is for bool
// pins only and is refused, naming the pin, for a pin of any other type.
#pragma once

#include <string>

#include "patch_file.h"
#include "vx_host/host.h"

namespace vxtool {

enum class PinSide {
    Pins,   // "pins": Host::SetPinValue, before the patch starts
    Panel,  // "panel": Host::SetPanelValue, from outside once it has started
};

// Sets s on instance's pin through the given side. Throws HostError for what
// the host refuses and ToolError for true/false on a pin that is not a bool.
void SetPatchValue(vxhost::Host& host, const std::string& instance, const PinSetting& s,
                   PinSide side);

}  // namespace vxtool
