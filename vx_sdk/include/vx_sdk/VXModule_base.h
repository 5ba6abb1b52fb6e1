// VXModule_base of the older interface: the base of a module whose library
// exports only `main`. The host hands events over through the dispatcher;
// the wrapper queues them, keeps its own copy of the sample clock and cuts
// every block at the events' time stamps before calling the module's
// current process function for each stretch.
#pragma once

#include <cstdint>

#include "vx_sdk/VXPin.h"
#include "vx_sdk/vx_legacy_records.h"

namespace legacy {

class VXModule_base {
public:
    typedef void (VXModule_base::*ProcessFunction)(int32_t buffer_offset, int32_t sampleFrames);
    typedef void (VXModule_base::*DeferredFunction)();

    explicit VXModule_base(VXHostCallback host);

    // Virtual operations, in the order the boundary fixes.
    virtual void OnPinStatusChange(VXPin* pin);
    virtual ~VXModule_base();
    virtual void ProcessBlock(int32_t buffer_offset, int32_t sampleFrames);
    virtual int32_t Dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt);
    virtual void Open();
    virtual void Close();
    virtual void ReservedHook(int32_t, int32_t);
    virtual void SetSampleRate(float rate);
    virtual void SetBlockSize(int32_t size);
    virtual float SampleRate();
    virtual int32_t BlockSize();
    virtual void HandleEvent(VxEvent* e);
    virtual bool GetModuleProperties(VXModuleProperties* properties);
    virtual bool GetPinProperties(int32_t index, VXPinProperties* properties);
    virtual bool QueryB(void* ptr);
    virtual bool QueryA(void* ptr);
    virtual void Resume();
    virtual void OnMidiMessage(uint32_t time_stamp, int32_t data1, int16_t data2);

    int32_t CallHost(int32_t opcode, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
    uint32_t SampleClock() const { return m_sample_clock; }
    bool EventsPending() const { return m_events != nullptr; }
    VXPin* GetPin(int32_t index);
    int32_t PinCount() const { return m_pin_count; }

    // Queues a copy of the event, after every queued one not later than it.
    void AddEvent(const VxEvent& event);
    void QueueDeferredCall(uint32_t time_stamp, DeferredFunction f);
    template <class M>
    void QueueDeferredCall(uint32_t time_stamp, void (M::*f)()) {
        QueueDeferredCall(time_stamp, static_cast<DeferredFunction>(f));
    }

    // Takes effect at the next stretch; the host is not told.
    void SetProcessFunction(ProcessFunction f) { m_process = f; }
    template <class M>
    void SetProcessFunction(void (M::*f)(int32_t, int32_t)) {
        SetProcessFunction(static_cast<ProcessFunction>(f));
    }

    void DefaultProcess(int32_t buffer_offset, int32_t sampleFrames);

    VXLegacyModuleRecord* Record() { return &m_record; }

    static int32_t DispatchEntry(VXLegacyModuleRecord* record, int32_t opcode, int32_t index,
                                 int32_t value, void* ptr, float opt);
    static void ProcessEntry(VXLegacyModuleRecord* record, int32_t buffer_offset,
                             int32_t sampleFrames);

private:
    void RunStretch(int32_t buffer_offset, int32_t frames) { (this->*m_process)(buffer_offset, frames); }
    // Takes the first queued event off the queue and handles it.
    void HandleFirstEvent();

    VXHostCallback vxaudioMaster;
    VXLegacyModuleRecord m_record;
    float m_sample_rate;
    int32_t m_block_size;
    VXPin* m_pins;
    int32_t m_pin_count = 0;
    uint32_t m_sample_clock;
    ProcessFunction m_process;
    VxEvent* m_events;
};

}  // namespace legacy

// The single export of a deliverable of the older interface: creates a
// MODULE for the host callback and returns its record (null when it cannot
// be allocated). C++ reserves the name main for programs, so the function
// has another name and takes the symbol name "main" from an asm label.
#define VX_EXPORT_LEGACY_MODULE(MODULE)                                                      \
    extern "C" __attribute__((visibility("default"))) VXLegacyModuleRecord*                  \
    vx_legacy_main(VXHostCallback host) __asm__("main");                                     \
    extern "C" VXLegacyModuleRecord* vx_legacy_main(VXHostCallback host) {                   \
        try {                                                                                \
            MODULE* module = new (std::nothrow) MODULE(host);                                \
            return module ? module->Record() : nullptr;                                      \
        } catch (...) {                                                                      \
            return nullptr;                                                                  \
        }                                                                                    \
    }
