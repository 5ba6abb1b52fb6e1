// The audio side: lifecycle, the raw driving API, and one block of one
// instance.
//
// The block loop repeats: deliver every event due at the current position
// (HM_SAMPLE_CLOCK answering the event's stamp), then call process from the
// position up to the next event's clock (or the block's end). Events a
// module adds while processing, and events that instances earlier in the
// processing order send it (statuses, MIDI), cut the remaining stretches of
// its block. An event whose clock lies in a stretch already processed is
// delivered at the next boundary, its time stamp raised to it.
#include "vx_host/audio_side.h"

#include <algorithm>
#include <cstring>

#include "vx_host/callback.h"
#include "vx_host/denormal_flush.h"
#include "vx_host/error.h"
#include "vx_host/instance.h"
#include "vx_host/module_call.h"
#include "vx_host/values.h"
#include "vx_sdk2/volts.h"

namespace vxhost {

AudioSide::AudioSide(Instance& owner, const HostConfig& config, Transcript& transcript,
                     PinTable& pins, InstanceClock& clock)
    : m_owner(owner), m_config(config), m_transcript(transcript), m_pins(pins), m_clock(clock) {}

// ---- Lifecycle --------------------------------------------------------------

void AudioSide::Create(int32_t host_data) {
    const std::string& path = m_owner.GetLibrary().Path();
    void* answer = nullptr;
    {
        ModuleCall call(m_owner.Name(), ModuleCall::Kind::MakeModule);
        answer = m_owner.GetLibrary().MakeModule(0, VX_TYPE_AUDIO, HostCallback(), host_data);
    }
    if (answer == nullptr) throw HostError(path + ": makeModule(0, 1) answered null");
    auto* record = static_cast<VXModuleRecord*>(answer);
    if (record->tag != VX_TAG_MODULE || record->dispatcher == nullptr ||
        record->event_handler == nullptr) {
        // Not a record we can drive, so not one we can close either.
        throw HostError(path + ": makeModule(0, 1) returned no 'VXPL' module record");
    }
    m_record = record;
    m_process = record->process;
    ThrowIfFailed();
}

void AudioSide::Open() {
    if (m_open) return;
    Dispatch(MO_OPEN);
}

void AudioSide::Restart() {
    RequireRecord("open again");
    // A value set from outside and still waiting for its event is not lost:
    // its pin takes it now, and the open that follows writes it.
    while (!m_queue.Empty()) {
        const QueuedEvent q = m_queue.Pop();
        if (q.has_new_value) StoreValue(m_pins.Pin(q.pin), q.new_value);
    }
    m_asleep = false;
    m_sleep_after_stretch = false;
    m_open = false;
}

void AudioSide::Close() {
    if (m_record == nullptr) return;
    Dispatch(MO_CLOSE);
}

void AudioSide::RequireRecord(const char* what) const {
    if (m_record != nullptr) return;
    throw HostError("instance '" + m_owner.Name() + "': " + what +
                    (m_closed ? " after the module was closed" : " before the module exists"));
}

void AudioSide::Fail(const std::string& message) {
    if (m_failure.empty()) m_failure = message;
}

void AudioSide::ThrowIfFailed() {
    if (m_failure.empty()) return;
    std::string message;
    message.swap(m_failure);
    throw HostError(message);
}

// ---- Raw driving --------------------------------------------------------------

int32_t AudioSide::Dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) {
    RequireRecord(DispatchName(opcode).c_str());
    VXModuleRecord* record = m_record;
    if (opcode == MO_OPEN) m_open = true;
    const int32_t result = m_transcript.Record(
        TranscriptEntry::Call(EntryKind::Dispatch, m_owner.Id(), SampleClock(), opcode, index,
                              value, ptr, opt),
        [&](TranscriptEntry*) {
            ModuleCall call(m_owner.Name(), ModuleCall::Kind::Dispatch, opcode);
            return record->dispatcher(record, opcode, index, value, ptr, opt);
        });
    if (opcode == MO_CLOSE) {
        // The object deleted itself (and its record) inside the call.
        m_record = nullptr;
        m_process = nullptr;
        m_closed = true;
        m_open = false;
    }
    ThrowIfFailed();
    return result;
}

void AudioSide::SendGuiMessage(int32_t id, const void* data, int32_t size) {
    Dispatch(MO_GUI_MESSAGE, size, id, const_cast<void*>(data));
}

void AudioSide::DeliverEventRaw(const VxEvent& e, uint32_t clock) {
    RequireRecord("event");
    const int64_t saved = m_clock.now;
    m_clock.now = Unwrap(clock, m_clock.now);
    VxEvent copy = e;
    try {
        HandOver(copy, clock);
    } catch (...) {
        m_clock.now = saved;
        throw;
    }
    m_clock.now = saved;
}

void AudioSide::HandOver(VxEvent& e, uint32_t clock) {
    if (m_transcript.Enabled())
        m_transcript.Add(TranscriptEntry::EventCall(m_owner.Id(), clock, e));
    {
        ModuleCall call(m_owner.Name(), ModuleCall::Kind::Event);
        m_record->event_handler(m_record->object, &e);
    }
    ThrowIfFailed();
}

void AudioSide::CallProcess(int32_t offset, int32_t frames) {
    RequireRecord("process");
    if (m_transcript.Enabled()) {
        m_transcript.Add(TranscriptEntry::ProcessCall(m_owner.Id(), SampleClock(), offset, frames,
                                                      reinterpret_cast<void*>(m_process)));
    }
    if (m_process != nullptr) {
        ModuleCall call(m_owner.Name(), ModuleCall::Kind::Process);
        DenormalFlush flush(m_config.flush_denormals);
        m_process(m_record->object, offset, frames);
    }
    ThrowIfFailed();
}

ProcessPointer AudioSide::GetProcessPointer() {
    const int32_t answer = Dispatch(MO_GET_PROCESS_POINTER);
    if (answer == 0)
        throw HostError("instance '" + m_owner.Name() + "': MO_GET_PROCESS_POINTER answered null");
    ProcessPointer p;
    p.info = reinterpret_cast<const VXProcessPointerInfo*>(static_cast<intptr_t>(answer));
    p.pointer_size = p.info->pointer_size;
    p.pointer = p.info->pointer;
    p.abi = p.info->abi;
    if (p.pointer != nullptr && p.pointer_size >= 8) {
        uint32_t words[2];
        std::memcpy(words, p.pointer, sizeof words);
        p.function_word = words[0];
        p.adjustment = static_cast<int32_t>(words[1]);
    }
    return p;
}

void AudioSide::InvokeProcessPointer(const ProcessPointer& p, int32_t offset, int32_t frames) {
    RequireRecord("process through the process pointer");
    if (p.pointer_size != 8 || p.abi != VX_ABI_TWO_WORD || p.pointer == nullptr)
        throw HostError("instance '" + m_owner.Name() + "': process pointer of size " +
                        std::to_string(p.pointer_size) + ", abi " + std::to_string(p.abi) +
                        " is not the two-word form");
    if (p.function_word == 0)
        throw HostError("instance '" + m_owner.Name() + "': process pointer is null");
    void* object = m_record->object;
    void* code = ResolveMemberFunction(object, p.function_word, p.adjustment);
    void* self = static_cast<char*>(object) + p.adjustment;
    if (m_transcript.Enabled()) {
        m_transcript.Add(
            TranscriptEntry::ProcessCall(m_owner.Id(), SampleClock(), offset, frames, code));
    }
    {
        ModuleCall call(m_owner.Name(), ModuleCall::Kind::Process);
        reinterpret_cast<VXProcessEntry>(code)(self, offset, frames);
    }
    ThrowIfFailed();
}

void AudioSide::ReadProcessEntry(VXModuleRecord* record) {
    VXModuleRecord* r = record != nullptr ? record : m_record;
    if (r != nullptr) m_process = r->process;
}

int32_t AudioSide::PinCountAnswer() const {
    return m_pin_count_answer ? *m_pin_count_answer : m_pins.AudioCount();
}

// ---- One block ------------------------------------------------------------------

void AudioSide::SetIdleClock(int64_t clock) {
    m_clock.now = clock;
    m_clock.buffer_base = clock;
}

bool AudioSide::Queue(QueuedEvent event) {
    if (m_queue.Size() >= static_cast<size_t>(m_config.max_pending_events)) return false;
    event.event.time_stamp = static_cast<uint32_t>(event.when);
    m_queue.Push(std::move(event));
    return true;
}

void AudioSide::RunBlock(int64_t base, int32_t frames) {
    if (m_record == nullptr || !m_open) return;
    m_clock.buffer_base = base;
    int32_t position = 0;
    while (position < frames) {
        DeliverDue(base + position);
        if (m_record == nullptr) return;
        int32_t end = frames;
        if (!m_queue.Empty() && m_queue.Front().when < base + frames)
            end = static_cast<int32_t>(m_queue.Front().when - base);
        if (!m_asleep) {
            m_clock.now = base + position;
            CallProcess(position, end - position);
        } else {
            HoldOutputs(position, end);
        }
        if (m_sleep_after_stretch) {
            m_sleep_after_stretch = false;
            m_asleep = true;
        }
        m_last_frame = end - 1;
        position = end;
    }
    m_clock.now = base + frames;
}

void AudioSide::HoldOutputs(int32_t from, int32_t to) {
    // The sample before the stretch: written by the module's last process
    // call, or held since. The buffers keep their contents between blocks,
    // so at a block's start it is the previous block's last sample.
    for (const HostPin& pin : m_pins.Pins()) {
        if (!pin.info.IsOutput() || !pin.info.IsAudio() || pin.buffer == nullptr) continue;
        const float held = pin.buffer[m_last_frame];
        std::fill(pin.buffer + from, pin.buffer + to, held);
    }
}

void AudioSide::DeliverDue(int64_t at) {
    int32_t count = 0;
    while (!m_queue.Empty() && m_queue.Front().when <= at) {
        QueuedEvent q = m_queue.Pop();
        Deliver(q, at);
        if (++count > m_config.max_events_per_clock) {
            throw HostError("instance '" + m_owner.Name() + "': more than " +
                            std::to_string(m_config.max_events_per_clock) +
                            " events at clock " + std::to_string(static_cast<uint32_t>(at)));
        }
    }
}

void AudioSide::Deliver(QueuedEvent& q, int64_t at) {
    m_clock.now = at;
    if (q.action) {
        q.action();
        return;
    }
    if (m_record == nullptr) return;
    VxEvent e = q.event;
    e.time_stamp = static_cast<uint32_t>(at);  // raised when it came late
    if (q.pin >= 0) {
        UpdateInput(q, at);
        if (e.type == ET_PIN_UPDATE) m_pins.Pin(q.pin).status = e.data1;
    }
    m_asleep = false;
    m_handling_event = true;
    HandOver(e, e.time_stamp);
    m_handling_event = false;
}

void AudioSide::UpdateInput(const QueuedEvent& q, int64_t at) {
    HostPin& pin = m_pins.Pin(q.pin);
    if (q.has_new_value) StoreValue(pin, q.new_value);
    if (q.refill_buffer && pin.buffer != nullptr && pin.sources.empty()) {
        // From the event's clock to the block's end; the next block starts
        // whole (Host::RunBlock).
        const size_t from = static_cast<size_t>(std::clamp<int64_t>(
            at - m_clock.buffer_base, 0, static_cast<int64_t>(pin.own_buffer.size())));
        std::fill(pin.own_buffer.begin() + from, pin.own_buffer.end(),
                  static_cast<float>(vx::SampleFromVolts(pin.value.number)));
    }
    // An input's current value goes into its variable before every status.
    WriteVariable(pin);
}

}  // namespace vxhost
