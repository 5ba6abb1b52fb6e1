// VXPin: the audio side's handle on one of its pins.
#pragma once

#include <cstdint>

#include "vx_sdk2/vx_records.h"

class VXModule_base;

class VXPin {
public:
    VXPin() {}
    virtual ~VXPin() {}

    // Binds the pin to its module and audio-side index and chooses where its
    // value lives: the module's variable, the pin's own storage, or nowhere.
    void Init(VXModule_base* module, int32_t index, int32_t datatype, void* variable);

    // Reports an output's status to the host, effective at sampleclock.
    void TransmitStatus(uint32_t sampleclock, int32_t status);
    // Sends a packed MIDI message from this pin at sampleclock.
    void TransmitMidi(uint32_t sampleclock, int32_t message);
    // Stores a status from the host and tells the module. ST_CHANGED is seen
    // by the module's handler only; afterwards the pin reads ST_STATIC.
    void OnStatusUpdate(int32_t status);
    bool PinQuery();
    // The input's sample at the module's current sample clock.
    float CurrentSample();

    int32_t GetStatus() const { return m_status; }
    int32_t GetIndex() const { return m_index; }
    int32_t GetDatatype() const { return m_datatype; }
    void* GetVariable() const { return m_variable; }
    VXModule_base* GetModule() const { return m_module; }

private:
    void* m_variable = nullptr;
    VXModule_base* m_module = nullptr;
    int32_t m_index = 0;
    int32_t m_status = ST_STATIC;
    int32_t m_datatype = 0;
    int32_t m_storage = 0;
};
