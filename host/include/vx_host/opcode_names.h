// A readable name for an HM_, MO_, HG_ or GO_ opcode (for messages and test
// output).
#pragma once

#include <cstdint>
#include <string>

#include "vx_sdk2/vx_records.h"

namespace vxhost {

std::string RequestName(int32_t opcode);
std::string DispatchName(int32_t opcode);
std::string PanelRequestName(int32_t opcode);
std::string PanelDispatchName(int32_t opcode);

}  // namespace vxhost
