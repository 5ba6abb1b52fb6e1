#include "vx_host/process_pointer.h"

namespace vxhost {

void* ResolveMemberFunction(void* object, uintptr_t function_word, intptr_t adjustment) {
    if ((function_word & 1) == 0) return reinterpret_cast<void*>(function_word);
    // Virtual: the entry at byte offset (word - 1) of the adjusted object's table.
    const char* adjusted = static_cast<const char*>(object) + adjustment;
    const char* table = *reinterpret_cast<const char* const*>(adjusted);
    return *reinterpret_cast<void* const*>(table + (function_word - 1));
}

}  // namespace vxhost
