// A value from the patch ("pins" or "panel") set on a pin of the host. Both
// fields read a value the same way: a number and a text go to the host as
// they are (it reads them by the pin's data type); true/false is for bool
// pins only and is refused, naming the pin, for a pin of any other type.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "patch_file.h"
#include "vx_host/host.h"

namespace vxtool {

enum class PinSide {
    Pins,   // "pins": Host::SetPinValue, before the patch starts
    Panel,  // "panel": Host::SetPanelValue, from outside once it has started
};

// The largest file a deliverable reads through a file pin: midi_rule_rewriter
// ignores a rule file above 256 KB (and keeps the rules it had).
constexpr uintmax_t kMaxFilePinBytes = 256 * 1024;

// For a text given to a file-path pin (a text pin flagged as a file), s with
// the path taken from the patch's folder as WAV and MIDI inputs are. A module
// ignores a file it cannot read without a word, so a warning naming the file
// goes to warnings when it is missing, not a regular file, unreadable or
// larger than kMaxFilePinBytes; the value is set all the same. Any other
// setting comes back as it is.
PinSetting ResolveFilePin(vxhost::Host& host, const std::string& instance, const PinSetting& s,
                          const Patch& patch, std::ostream& warnings);

// Sets s on instance's pin through the given side. Throws HostError for what
// the host refuses and ToolError for true/false on a pin that is not a bool.
void SetPatchValue(vxhost::Host& host, const std::string& instance, const PinSetting& s,
                   PinSide side);

}  // namespace vxtool
