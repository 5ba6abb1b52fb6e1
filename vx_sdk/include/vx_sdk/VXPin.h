// VXPin of the older interface: one pin of a module, naming the module's
// variable for it. It has no storage of its own; a pin event's value is
// stored into that variable by data type.
#pragma once

#include <cstdint>

namespace legacy {

class VXModule_base;

class VXPin {
public:
    VXPin() {}
    virtual ~VXPin() {}

    void Init(VXModule_base* module, int32_t index, int32_t datatype, void* variable);
    void TransmitStatus(uint32_t sampleclock, int32_t status);
    void TransmitMidi(uint32_t sampleclock, int32_t message);
    bool PinQuery();
    // The sample of the pin's buffer at the module's current clock.
    float CurrentSample();
    // A pin event: stores the value, tells the module, and turns a status of
    // "changed once" back to static afterwards.
    void OnStatusUpdate(int32_t status, int32_t value);

    int32_t GetStatus() const { return m_status; }
    int32_t GetIndex() const { return m_index; }
    int32_t GetDatatype() const { return m_datatype; }
    void* GetVariable() const { return m_variable; }

private:
    void* m_variable = nullptr;
    VXModule_base* m_module = nullptr;
    int32_t m_index = 0;
    int32_t m_status = 0;
    int32_t m_datatype = 0;
};

}  // namespace legacy
