// The process pointer of MO_GET_PROCESS_POINTER as the host reads it: the
// library's VXProcessPointerInfo and the member-function pointer it points at.
#pragma once

#include <cstdint>

#include "vx_sdk2/vx_records.h"

namespace vxhost {

struct ProcessPointer {
    const VXProcessPointerInfo* info = nullptr;  // the address the module answered
    int32_t pointer_size = 0;
    void* pointer = nullptr;  // address of the object's m_process
    int32_t abi = 0;
    // The two words of the member-function pointer (valid for the two-word
    // form, abi 1002): function word (a code address, or for a virtual
    // function one plus the byte offset of its entry in the table of virtual
    // functions, so odd) and this-adjustment.
    uintptr_t function_word = 0;
    intptr_t adjustment = 0;

    bool IsVirtual() const { return (function_word & 1) != 0; }
};

// The code a two-word member-function pointer stands for on object (the
// owning VXModule_base object, as the record's object field gives it).
void* ResolveMemberFunction(void* object, uintptr_t function_word, intptr_t adjustment);

}  // namespace vxhost
