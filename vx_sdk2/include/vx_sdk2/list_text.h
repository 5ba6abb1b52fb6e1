// A panel pin's list text, read from the host and converted to the system
// code page. Header-only, so that the framework library does not depend on
// the platform layer: a module that reads list texts links vxplatform, which
// does the conversion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vx_platform/platform.h"
#include "vx_sdk2/VXGUI_base.h"

namespace vx {

// Asks the host for the list text of panel pin `pin` into a zero-filled
// buffer of `capacity` UTF-16 units (HG_GET_LIST_TEXT, value = capacity) and
// converts what it wrote, up to its first zero and at most capacity - 1
// units whether or not the host terminated it, into text. The code page takes
// at most one byte per unit, so the conversion never cuts. Returns the host's
// answer: the capacity the whole text needs, terminator included; an answer
// above capacity means the host wrote only part of the text, or nothing.
inline int32_t ReadListText(VXGUI_base& gui, int32_t pin, int32_t capacity, std::string& text) {
    std::vector<char16_t> wide(capacity > 0 ? size_t(capacity) : 1, u'\0');
    const int32_t needed = gui.CallHost(HG_GET_LIST_TEXT, pin, capacity, wide.data());
    int32_t units = 0;
    while (units < capacity - 1 && wide[size_t(units)] != u'\0') ++units;
    std::vector<char> narrow(size_t(units) + 1, '\0');
    const int32_t bytes = vxp::WideToCodePage(wide.data(), units, narrow.data(), units + 1);
    text.assign(narrow.data(), size_t(bytes));
    return needed;
}

}  // namespace vx
