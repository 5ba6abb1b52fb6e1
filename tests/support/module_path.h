// Where a test finds a built deliverable: the program defines VX_MODULE_DIR,
// the build's module folder (vx_add_module_tests does).
#pragma once

#include <string>

namespace vxtest {

// deliverable: the file name, "state_variable_filter.vxm".
inline std::string ModulePath(const std::string& deliverable) {
    return std::string(VX_MODULE_DIR) + "/" + deliverable;
}

}  // namespace vxtest
