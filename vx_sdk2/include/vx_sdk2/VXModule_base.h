// VXModule_base: the base class of every module's audio side. It owns the
// record the host drives, turns dispatcher opcodes into virtual calls with
// empty defaults, builds the pins on open, delivers events, and switches the
// process function the host calls for every stretch of samples.
//
// VX_SDK_REVISION selects the framework revision (2230, or 2150 which has no
// ResumeIndexed and gives every declared pin a VXPin).
#pragma once

#include <cstdint>

#include "vx_sdk2/VXPin.h"
#include "vx_sdk2/vx_records.h"

#ifndef VX_SDK_REVISION
#define VX_SDK_REVISION 2230
#endif

class VXModule_base {
public:
    typedef void (VXModule_base::*ProcessFunction)(int32_t buffer_offset, int32_t sampleFrames);
    typedef void (VXModule_base::*DeferredFunction)();

    VXModule_base(VXHostCallback host, int32_t host_data);

    // Virtual operations, in the order the boundary fixes.
    virtual ~VXModule_base();
    virtual void OnPinStatusChange(VXPin* pin);
    virtual void HandleEvent(VxEvent* e);
    virtual int32_t Dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt);
    virtual void Open();
    virtual void Close();
    virtual void ReservedHook(int32_t, int32_t);
    virtual void SetSampleRate(float rate);
    virtual void SetBlockSize(int32_t size);
    virtual float SampleRate();
    virtual int32_t BlockSize();
    virtual bool GetPinProperties(int32_t index, VXPinProperties* properties);
    virtual bool QueryB(void* ptr);
    virtual bool QueryA(void* ptr);
    virtual void Resume();
#if VX_SDK_REVISION >= 2230
    virtual void ResumeIndexed(int32_t index);
#endif
    virtual void OnMidiMessage(uint32_t time_stamp, int32_t message, int16_t value);
    virtual void OnGuiMessage(int32_t id, int32_t size, void* data);

    int32_t CallHost(int32_t opcode, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
    uint32_t SampleClock();
    // The pin with this audio-side index, or null where there is none.
    VXPin* GetPin(int32_t index);
    int32_t PinCount() const { return m_pin_count; }
    bool QueryPinProperties(int32_t index, VXPinProperties* properties);
    void AddEvent(uint32_t time_stamp, int32_t type, int32_t data1, int32_t data2, intptr_t ptr);

    // Schedules a call of f on this object at time_stamp.
    void QueueDeferredCall(uint32_t time_stamp, DeferredFunction f);
    template <class M>
    void QueueDeferredCall(uint32_t time_stamp, void (M::*f)()) {
        QueueDeferredCall(time_stamp, static_cast<DeferredFunction>(f));
    }

    // Installs f as the process function; tells the host only on a change.
    void SetProcessFunction(ProcessFunction f);
    template <class M>
    void SetProcessFunction(void (M::*f)(int32_t, int32_t)) {
        SetProcessFunction(static_cast<ProcessFunction>(f));
    }
    ProcessFunction GetProcessFunction() const { return m_process; }

    void DefaultProcess(int32_t buffer_offset, int32_t sampleFrames);

    VXModuleRecord* Record() { return &m_record; }

    static int32_t DispatchEntry(VXModuleRecord* record, int32_t opcode, int32_t index,
                                 int32_t value, void* ptr, float opt);
    static void EventEntry(void* object, VxEvent* e);

private:
    void BuildPins();
    // The code address a member-function pointer stands for on this object.
    void* CodeAddress(ProcessFunction f) const;

    VXHostCallback vxaudioMaster;
    VXModuleRecord m_record;
    float m_sample_rate;
    int32_t m_block_size;
    VXPin* m_pins;
    int32_t m_pin_count;
    ProcessFunction m_process;
};

static_assert(sizeof(VXModule_base::ProcessFunction) == 8,
              "the host reads a two-word member-function pointer");
