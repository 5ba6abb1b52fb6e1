/*
 * Moves values between a HostPin and the variable that its info points to, with the pin's datatype
 * deciding which C++ type lies behind the untyped pointer. StoreValue changes only the host's
 * side; WriteVariable is what carries it to the variable.
 */
#include "vx_host/variables.h"

#include <cstdint>
#include <string>

#include "vx_host/module_text.h"

namespace vxhost {

// A pin without a variable is skipped. The casts check no range, so the number must already fit
// the target type.
void WriteVariable(HostPin& pin) {
    void* v = pin.info.variable;
    if (v == nullptr) return;
    switch (pin.info.datatype) {
    // The variable receives the buffer's address, not samples, so it has to be written again
    // whenever pin.buffer changes.
    case DT_FSAMPLE:
        *static_cast<float**>(v) = pin.buffer;
        break;
    case DT_CHOICE:
        *static_cast<int16_t*>(v) = static_cast<int16_t>(pin.value.number);
        break;
    case DT_INT32:
        *static_cast<int32_t*>(v) = static_cast<int32_t>(pin.value.number);
        break;
    case DT_FLOAT32:
        *static_cast<float*>(v) = static_cast<float>(pin.value.number);
        break;
    case DT_BOOLEAN:
        *static_cast<uint8_t*>(v) = pin.value.number != 0.0 ? 1 : 0;
        break;
    case DT_STRING:
        // A new host-owned copy; the old one goes only now, as the variable
        // stops pointing at it.
        pin.text.reset(new std::string(pin.value.text));
        *static_cast<const char**>(v) = pin.text->c_str();
        break;
    default:
        break;
    }
}

// Returns false and leaves value alone when there is no variable or the datatype, such as audio,
// has no single value to read. Otherwise only the member that fits the datatype is set.
bool ReadVariable(const HostPin& pin, PinValue& value) {
    const void* v = pin.info.variable;
    if (v == nullptr) return false;
    switch (pin.info.datatype) {
    case DT_CHOICE:
        value.number = *static_cast<const int16_t*>(v);
        return true;
    case DT_INT32:
        value.number = *static_cast<const int32_t*>(v);
        return true;
    case DT_FLOAT32:
        value.number = *static_cast<const float*>(v);
        return true;
    case DT_BOOLEAN:
        value.number = *static_cast<const uint8_t*>(v) != 0 ? 1.0 : 0.0;
        return true;
    case DT_STRING:
        // Follows the pointer the variable holds now, which need not be the copy WriteVariable
        // made.
        value.text = BoundedText(*static_cast<const char* const*>(v));
        return true;
    default:
        return false;
    }
}

void StoreValue(HostPin& pin, const PinValue& value) { pin.value = value; }

}  // namespace vxhost
