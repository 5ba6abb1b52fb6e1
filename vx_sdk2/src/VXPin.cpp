/*
 * Ties a pin to its module: Init picks where the pin's value lives, and the other methods pass
 * status, MIDI and queries to the host through the module. They dereference m_module unchecked, so
 * Init must run first.
 */
#include "vx_sdk2/VXPin.h"

#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/vx_assert.h"

void VXPin::Init(VXModule_base* module, int32_t index, int32_t datatype, void* variable) {
    m_status = ST_STATIC;
    m_module = module;
    m_index = index;
    m_datatype = datatype;
    // A caller's variable takes precedence and keeps its current value; only the pin's own storage
    // is reset below.
    if (variable != nullptr) {
        m_variable = variable;
        m_storage = 0;
        return;
    }
    switch (datatype) {
    case DT_CHOICE:
        // Only the low 16 bits hold the choice.
        m_storage = static_cast<int32_t>(static_cast<uint32_t>(m_storage) & 0xFFFF0000u);
        m_variable = &m_storage;
        break;
    case DT_BOOLEAN:
        *reinterpret_cast<unsigned char*>(&m_storage) = 0;
        m_variable = &m_storage;
        break;
    case DT_FSAMPLE:
        // The host's reply is kept in m_storage, and CurrentSample later reads the buffer pointer
        // through m_variable.
        m_storage = module->CallHost(HM_PIN_BUFFER, index);
        m_variable = &m_storage;
        break;
    case DT_FLOAT32:
        m_storage = 0;
        m_variable = &m_storage;
        break;
    case DT_INT32:
#if VX_SDK_REVISION >= 2230
        m_storage = 0;
        m_variable = &m_storage;
#else
        m_variable = nullptr;
#endif
        break;
    default:
        m_variable = nullptr;
        break;
    }
}

void VXPin::TransmitStatus(uint32_t sampleclock, int32_t status) {
    m_module->CallHost(HM_PIN_STATUS, m_index, status,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sampleclock)));
}

void VXPin::TransmitMidi(uint32_t sampleclock, int32_t message) {
    VX_ASSERT(sampleclock >= m_module->SampleClock(), "sampleclock >= m_module->SampleClock()",
              "VXPin", 77);
    m_module->CallHost(HM_SEND_MIDI, m_index, message,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sampleclock)));
}

void VXPin::OnStatusUpdate(int32_t status) {
    m_status = status;
    m_module->OnPinStatusChange(this);
    // A change is a one-time event: the module's callback still sees ST_CHANGED, then the pin
    // falls back to ST_STATIC. Other statuses persist.
    if (status == ST_CHANGED) m_status = ST_STATIC;
}

bool VXPin::PinQuery() { return m_module->CallHost(HM_PIN_QUERY, m_index) != 0; }

float VXPin::CurrentSample() {
    if (!VX_GUARD(m_datatype == DT_FSAMPLE, "m_datatype == DT_FSAMPLE", "VXPin", 125)) return 0.0f;
    const uint32_t base = static_cast<uint32_t>(m_module->CallHost(HM_BUFFER_BASE, m_index));
    const uint32_t clock = m_module->SampleClock();
    const float* buffer = m_variable ? *static_cast<float* const*>(m_variable) : nullptr;
    // Without a host there is no buffer to read.
    if (buffer == nullptr) return 0.0f;
    // The clock is absolute, so the buffer's base is subtracted: clock 1000 with base 960 reads
    // element 40.
    return buffer[clock - base];
}
