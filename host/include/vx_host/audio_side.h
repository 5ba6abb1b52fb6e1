// The audio side of one instance: the VXModuleRecord that makeModule
// returned, its dispatcher, event and process entries, the instance's event
// queue and sample clock, sleep, and the block loop that delivers events at
// their clocks between process calls. The Host drives it block by block;
// tests may drive it raw. Its requests are answered by AudioRequests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vx_host/config.h"
#include "vx_host/event_queue.h"
#include "vx_host/instance_clock.h"
#include "vx_host/pin_table.h"
#include "vx_host/process_pointer.h"
#include "vx_host/router.h"
#include "vx_host/transcript.h"
#include "vx_sdk2/vx_records.h"

namespace vxhost {

class Instance;

class AudioSide {
public:
    AudioSide(Instance& owner, const HostConfig& config, Transcript& transcript, PinTable& pins,
              InstanceClock& clock);

    // makeModule(0, 1, HostCallback(), host_data). Throws HostError on null
    // or on a record without the 'VXPL' tag.
    void Create(int32_t host_data);
    // MO_OPEN, once (again after Restart).
    void Open();
    // Ready for a second MO_OPEN (Host::Reopen): the queued events belong to
    // the run that ended and are dropped (a new value one carries goes into
    // its pin), and the module is awake, as before its first open. Throws
    // HostError when the module is gone.
    void Restart();
    // MO_CLOSE; afterwards the record is gone and raw calls throw.
    void Close();
    bool IsCreated() const { return m_record != nullptr; }
    bool IsOpen() const { return m_open; }
    bool IsClosed() const { return m_closed; }
    VXModuleRecord* Record() const { return m_record; }

    // ---- Raw driving (recorded in the transcript) ------------------------
    // Every call into the module throws HostError afterwards when the module
    // broke one of the host's limits meanwhile (Fail).
    int32_t Dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
    // MO_GUI_MESSAGE: value = id, index = byte count, ptr = data.
    void SendGuiMessage(int32_t id, const void* data, int32_t size);
    // Hands e to the event entry as it is, HM_SAMPLE_CLOCK answering clock
    // meanwhile (clock may differ from e.time_stamp, to provoke assertions).
    void DeliverEventRaw(const VxEvent& e, uint32_t clock);
    // Calls the cached process entry with (object, offset, frames).
    void CallProcess(int32_t offset, int32_t frames);
    // MO_GET_PROCESS_POINTER, read out. Throws HostError on a null answer.
    ProcessPointer GetProcessPointer();
    // Calls the process function that p's member-function pointer holds, on
    // this instance's object. Throws HostError unless p is the two-word form.
    void InvokeProcessPointer(const ProcessPointer& p, int32_t offset, int32_t frames);
    // The entry the host calls for process: read from the record after
    // makeModule and again at every HM_PROCESS_CHANGED.
    VXProcessEntry ProcessEntry() const { return m_process; }

    // ---- Clock and scheduling ---------------------------------------------
    uint32_t SampleClock() const { return m_clock.Now(); }
    int64_t Now() const { return m_clock.now; }  // the same, as a 64-bit count
    uint32_t BufferBase() const { return m_clock.BufferBase(); }
    // Sets the clock between blocks (buffer base and clock both at clock).
    void SetIdleClock(int64_t clock);
    // Queues an event; false (nothing queued) when HostConfig::
    // max_pending_events wait already.
    bool Queue(QueuedEvent event);
    int32_t PendingLimit() const { return m_config.max_pending_events; }
    // The status queued last for the host pin (table index), while it is
    // still pending; null when there is none.
    const QueuedEvent* LastStatus(int32_t pin) const { return m_queue.LastStatus(pin); }
    // Processes one block of frames samples whose first sample has clock
    // base: delivers every event at its clock and calls process for the
    // stretches between them. While the module sleeps, each audio output
    // holds its last sample through the stretches it is not called for.
    void RunBlock(int64_t base, int32_t frames);
    bool IsAsleep() const { return m_asleep; }

    // ---- What the module's requests change (AudioRequests) ----------------
    // HM_SLEEP. Asked while an event is handled, the sleep begins after the
    // stretch that follows the event: an event always wakes a module for at
    // least that one process call.
    // HostConfig::honour_sleep off: the request changes nothing.
    void Sleep() {
        if (!m_config.honour_sleep) return;
        if (m_handling_event) m_sleep_after_stretch = true;
        else m_asleep = true;
    }
    // HM_PROCESS_CHANGED: the process entry is read again from record (the
    // caller's record; during makeModule the host does not know it yet).
    void ReadProcessEntry(VXModuleRecord* record);
    // The module broke one of the host's limits inside its call: the call
    // ends with a HostError with this message (the first one given).
    void Fail(const std::string& message);

    // ---- Pin count --------------------------------------------------------
    // HM_PIN_COUNT's answer: the number of pins with an audio-side index, or
    // the test override.
    int32_t PinCountAnswer() const;
    void SetPinCountAnswer(std::optional<int32_t> count) { m_pin_count_answer = count; }

private:
    void RequireRecord(const char* what) const;
    void ThrowIfFailed();
    // Fills the audio outputs' buffers from frame from up to frame to with
    // the sample each held before (a sleeping module's outputs are static).
    void HoldOutputs(int32_t from, int32_t to);
    // Delivers every event due at clock at.
    void DeliverDue(int64_t at);
    void Deliver(QueuedEvent& q, int64_t at);
    // An input's new value: stored, its buffer refilled from at (an
    // unconnected audio input), its variable written.
    void UpdateInput(const QueuedEvent& q, int64_t at);
    // Records e (clock: what HM_SAMPLE_CLOCK answers meanwhile) and hands it
    // to the event entry.
    void HandOver(VxEvent& e, uint32_t clock);

    Instance& m_owner;
    const HostConfig& m_config;
    Transcript& m_transcript;
    PinTable& m_pins;
    InstanceClock& m_clock;

    VXModuleRecord* m_record = nullptr;
    VXProcessEntry m_process = nullptr;
    bool m_open = false;
    bool m_closed = false;
    bool m_asleep = false;
    bool m_handling_event = false;
    bool m_sleep_after_stretch = false;
    // Buffer index of the last frame of the last stretch, processed or held.
    int32_t m_last_frame = 0;
    std::string m_failure;

    EventQueue m_queue;
    std::optional<int32_t> m_pin_count_answer;
};

}  // namespace vxhost
