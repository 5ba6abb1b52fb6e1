// The audio side of one instance: the VXModuleRecord that makeModule
// returned, its dispatcher, event and process entries, the instance's event
// queue and sample clock, sleep, and the answers to every HM_ request
// (audio_callbacks.cpp). The Host drives it block by block (scheduler.cpp); tests
// may drive it raw.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vx_host/config.h"
#include "vx_host/event_queue.h"
#include "vx_host/process_pointer.h"
#include "vx_host/transcript.h"
#include "vx_sdk2/vx_records.h"

namespace vxhost {

class Instance;

// Where an instance's outputs go: the patch.
class Router {
public:
    virtual ~Router() = default;
    // An output reported its status (HM_PIN_STATUS) effective at when.
    virtual void OnOutputStatus(Instance& from, int32_t pin, int32_t status, int64_t when) = 0;
    // An output sent MIDI (HM_SEND_MIDI) at when.
    virtual void OnMidiOut(Instance& from, int32_t pin, int32_t message, int64_t when) = 0;
    // The panel side changed a pin the audio side shares (IO_UI_COMMUNICATION
    // with IO_ALSO_DSP): the value goes into the pin's variable, with an
    // ET_PIN_UPDATE ST_CHANGED at the current clock.
    virtual void OnPanelToAudio(Instance& instance, int32_t pin, const PinValue& value) = 0;
};

class AudioSide {
public:
    AudioSide(Instance& owner, const HostConfig& config, Transcript& transcript, Router& router);

    // makeModule(0, 1, HostCallback(), host_data). Throws HostError on null
    // or on a record without the 'VXPL' tag.
    void Create(int32_t host_data);
    // MO_OPEN, once.
    void Open();
    // MO_CLOSE; afterwards the record is gone and raw calls throw.
    void Close();
    bool IsCreated() const { return m_record != nullptr; }
    bool IsOpen() const { return m_open; }
    bool IsClosed() const { return m_closed; }
    VXModuleRecord* Record() const { return m_record; }

    // ---- Raw driving (recorded in the transcript) ------------------------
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
    uint32_t SampleClock() const { return static_cast<uint32_t>(m_now); }
    uint32_t BufferBase() const { return static_cast<uint32_t>(m_buffer_base); }
    // Sets the clock between blocks (buffer base and clock both at clock).
    void SetIdleClock(int64_t clock);
    void Queue(QueuedEvent event);
    // Processes one block of frames samples whose first sample has clock
    // base: delivers every event at its clock and calls process for the
    // stretches between them (see scheduler.cpp).
    void RunBlock(int64_t base, int32_t frames);

    bool IsAsleep() const { return m_asleep; }

    // ---- Pin count --------------------------------------------------------
    // HM_PIN_COUNT's answer: the number of host pins with an audio-side
    // index, or the test override.
    int32_t PinCountAnswer() const;
    void SetPinCountAnswer(std::optional<int32_t> count) { m_pin_count_answer = count; }

    // The HM_ answers (audio_callbacks.cpp).
    // record is the caller's record (during makeModule the host does not
    // know it yet).
    int32_t OnHostRequest(VXModuleRecord* record, int32_t opcode, int32_t index, int32_t value,
                          void* ptr, float opt);

private:
    void RequireRecord(const char* what) const;
    void Deliver(QueuedEvent& q, int64_t at);
    // Records e (clock: what HM_SAMPLE_CLOCK answers meanwhile) and hands it
    // to the event entry.
    void HandOver(VxEvent& e, uint32_t clock);
    void DeliverDue(int64_t at);
    int32_t AnswerRequest(VXModuleRecord* record, int32_t opcode, int32_t index, int32_t value,
                          void* ptr, TranscriptEntry* entry);

    Instance& m_owner;
    const HostConfig& m_config;
    Transcript& m_transcript;
    Router& m_router;

    VXModuleRecord* m_record = nullptr;
    VXProcessEntry m_process = nullptr;
    bool m_open = false;
    bool m_closed = false;
    bool m_asleep = false;
    // HM_SLEEP while an event is handled: asleep after the next stretch.
    bool m_handling_event = false;
    bool m_sleep_after_stretch = false;

    int64_t m_now = 0;          // what HM_SAMPLE_CLOCK answers
    int64_t m_buffer_base = 0;  // what HM_BUFFER_BASE answers

    EventQueue m_queue;
    std::optional<int32_t> m_pin_count_answer;
};

}  // namespace vxhost
