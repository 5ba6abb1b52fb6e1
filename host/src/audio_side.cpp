// The audio side's lifecycle and the raw driving API: creation, dispatcher
// calls, event delivery, process calls and the process pointer.
#include "vx_host/audio_side.h"

#include <cstring>

#include "vx_host/callback.h"
#include "vx_host/denormal_flush.h"
#include "vx_host/error.h"
#include "vx_host/instance.h"

namespace vxhost {

AudioSide::AudioSide(Instance& owner, const HostConfig& config, Transcript& transcript,
                     Router& router)
    : m_owner(owner),
      m_config(config),
      m_transcript(transcript),
      m_router(router),
      m_now(config.start_clock),
      m_buffer_base(config.start_clock) {}

void AudioSide::Create(int32_t host_data) {
    const std::string& path = m_owner.GetLibrary().Path();
    void* answer = m_owner.GetLibrary().MakeModule(0, VX_TYPE_AUDIO, HostCallback(), host_data);
    if (answer == nullptr) throw HostError(path + ": makeModule(0, 1) answered null");
    auto* record = static_cast<VXModuleRecord*>(answer);
    if (record->tag != VX_TAG_MODULE || record->dispatcher == nullptr ||
        record->event_handler == nullptr) {
        // Not a record we can drive, so not one we can close either.
        throw HostError(path + ": makeModule(0, 1) returned no 'VXPL' module record");
    }
    m_record = record;
    m_process = record->process;
}

void AudioSide::Open() {
    if (m_open) return;
    Dispatch(MO_OPEN);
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

int32_t AudioSide::Dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) {
    RequireRecord(DispatchName(opcode).c_str());
    size_t position = 0;
    const bool record_it = m_transcript.Enabled();
    if (record_it) {
        TranscriptEntry e = TranscriptEntry::Call(EntryKind::Dispatch, m_owner.Id(), SampleClock(),
                opcode, index, value, ptr, opt);
        position = m_transcript.Add(std::move(e));
    }
    VXModuleRecord* record = m_record;
    if (opcode == MO_OPEN) m_open = true;
    const int32_t result = record->dispatcher(record, opcode, index, value, ptr, opt);
    if (record_it) m_transcript.At(position).result = result;
    if (opcode == MO_CLOSE) {
        // The object deleted itself (and its record) inside the call.
        m_record = nullptr;
        m_process = nullptr;
        m_closed = true;
        m_open = false;
    }
    return result;
}

void AudioSide::SendGuiMessage(int32_t id, const void* data, int32_t size) {
    Dispatch(MO_GUI_MESSAGE, size, id, const_cast<void*>(data));
}

void AudioSide::DeliverEventRaw(const VxEvent& e, uint32_t clock) {
    RequireRecord("event");
    const int64_t saved = m_now;
    m_now = Unwrap(clock, m_now);
    VxEvent copy = e;
    HandOver(copy, clock);
    m_now = saved;
}

void AudioSide::HandOver(VxEvent& e, uint32_t clock) {
    if (m_transcript.Enabled())
        m_transcript.Add(TranscriptEntry::EventCall(m_owner.Id(), clock, e));
    m_record->event_handler(m_record->object, &e);
}

void AudioSide::CallProcess(int32_t offset, int32_t frames) {
    RequireRecord("process");
    if (m_transcript.Enabled()) {
        m_transcript.Add(
            TranscriptEntry::ProcessCall(m_owner.Id(), SampleClock(), offset, frames,
                                         reinterpret_cast<void*>(m_process)));
    }
    if (m_process != nullptr) {
        DenormalFlush flush(m_config.flush_denormals);
        m_process(m_record->object, offset, frames);
    }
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
    reinterpret_cast<VXProcessEntry>(code)(self, offset, frames);
}

int32_t AudioSide::PinCountAnswer() const {
    return m_pin_count_answer ? *m_pin_count_answer : m_owner.AudioPinCount();
}

}  // namespace vxhost
