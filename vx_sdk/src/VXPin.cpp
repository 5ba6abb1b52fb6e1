/*
 * Sends a pin's requests to the host through its module, tagged with the pin's index, and takes
 * status updates the other way. Init must run first, because every other method goes through the
 * module pointer it stores. An update sets the status and variable before notifying the module, so
 * its handler sees both.
 */
#include "vx_sdk/VXPin.h"

#include <cstring>

#include "vx_sdk/VXModule_base.h"

namespace legacy {

void VXPin::Init(VXModule_base* module, int32_t index, int32_t datatype, void* variable) {
    m_module = module;
    m_index = index;
    m_datatype = datatype;
    m_variable = variable;
    m_status = ST_STATIC;
}

void VXPin::TransmitStatus(uint32_t sampleclock, int32_t status) {
    // The clock travels as the pointer's own value, not as an address.
    m_module->CallHost(LH_PIN_STATUS, m_index, status,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sampleclock)));
}

void VXPin::TransmitMidi(uint32_t sampleclock, int32_t message) {
    m_module->CallHost(LH_SEND_MIDI, m_index, message,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sampleclock)));
}

bool VXPin::PinQuery() { return m_module->CallHost(LH_PIN_QUERY, m_index) != 0; }

float VXPin::CurrentSample() {
    const uint32_t base = static_cast<uint32_t>(m_module->CallHost(LH_BUFFER_BASE, m_index));
    float* const* buffer = static_cast<float* const*>(m_variable);
    if (buffer == nullptr || *buffer == nullptr) return 0.0f;
    // With base 1000 and clock 1030 this reads element 30.
    return (*buffer)[m_module->SampleClock() - base];
}

void VXPin::OnStatusUpdate(int32_t status, int32_t value) {
    m_status = status;
    // A pin without a variable stores nothing.
    if (m_variable != nullptr) {
        switch (m_datatype) {
        case DT_CHOICE: {
            // Keeps the low 16 bits: 70000 is stored as 4464.
            const int16_t v = static_cast<int16_t>(value);
            std::memcpy(m_variable, &v, sizeof v);
            break;
        }
        case DT_BOOLEAN: *static_cast<uint8_t*>(m_variable) = value != 0 ? 1 : 0; break;
        // The integer carries the float's bits: 0x3F800000 arrives as 1.0.
        case DT_FLOAT32: std::memcpy(m_variable, &value, sizeof value); break;
        default: break;
        }
    }
    // A text pin's value is the host's: the module only hands it back.
    if (m_datatype == DT_STRING) m_module->CallHost(LH_PIN_STRING, m_index, value);
    m_module->OnPinStatusChange(this);
    // Runs after the handler, which must still see ST_CHANGED.
    if (status == ST_CHANGED) m_status = ST_STATIC;
}

}  // namespace legacy
