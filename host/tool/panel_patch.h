// The panel sides in `vxhost info` and `vxhost render`: the pins a panel side
// adds, opening every instance's panel side, the patch's "panel" values and
// its "print_panel" lines.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "patch_file.h"
#include "vx_host/host.h"
#include "vx_host/module_description.h"

namespace vxtool {

// For `vxhost info`: the pins the panel side added when it was initialised
// as new (panel index, name, direction, type); nothing for a module without
// a panel side.
void PrintPanelPins(const vxhost::ModuleDescription& description, std::ostream& out);

// Creates and initialises (as new) the panel side of every instance that has
// one.
void OpenPanels(vxhost::Host& host);

// Runs one step for the element at a place in the patch, reporting what the
// host refuses at that place (render.cpp's At).
using AtPlace = std::function<void(const std::string& place, const std::function<void()>& step)>;

// Sets every instance's "panel" values from outside (the patch has started).
void ApplyPanelSettings(vxhost::Host& host, const Patch& patch, const AtPlace& at);

// One line per "print_panel" pin: "instance.pin = value".
void PrintPanelValues(vxhost::Host& host, const Patch& patch, const AtPlace& at,
                      std::ostream& out);

}  // namespace vxtool
