// The answers to the audio side's host requests (HM_ opcodes).
// Pin opcodes take the audio-side index. Nothing here throws: a request the
// host cannot serve answers 0.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "vx_host/audio_side.h"
#include "vx_host/instance.h"
#include "vx_host/values.h"

namespace vxhost {

namespace {

// Copies text into a buffer of size bytes, cut to fit, always terminated.
void WriteText(void* buffer, int32_t size, const std::string& text) {
    if (buffer == nullptr || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    static_cast<char*>(buffer)[n] = '\0';
}

std::string WorkingDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

}  // namespace

int32_t AudioSide::OnHostRequest(VXModuleRecord* record, int32_t opcode, int32_t index,
                                 int32_t value, void* ptr, float opt) {
    if (!m_transcript.Enabled()) return AnswerRequest(record, opcode, index, value, ptr, nullptr);
    TranscriptEntry e = TranscriptEntry::Call(EntryKind::Request, m_owner.Id(), SampleClock(),
            opcode, index, value, ptr, opt);
    const size_t position = m_transcript.Add(std::move(e));
    TranscriptEntry scratch;
    const int32_t result = AnswerRequest(record, opcode, index, value, ptr, &scratch);
    TranscriptEntry& entry = m_transcript.At(position);
    entry.result = result;
    entry.event = scratch.event;
    entry.payload = std::move(scratch.payload);
    entry.process_entry = scratch.process_entry;
    return result;
}

int32_t AudioSide::AnswerRequest(VXModuleRecord* record, int32_t opcode, int32_t index,
                                 int32_t value, void* ptr, TranscriptEntry* entry) {
    const int32_t pin_index = m_owner.PinByAudioIndex(index);
    HostPin* pin = pin_index >= 0 ? &m_owner.Pin(pin_index) : nullptr;
    const uint32_t stamp = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ptr));

    switch (opcode) {
    case HM_PIN_STATUS:
        // An output reports its status; the host reads its variable and passes
        // both on along its wires.
        if (pin == nullptr || !pin->info.IsOutput()) return 0;
        pin->status = value;
        ReadVariable(*pin, pin->value);
        m_router.OnOutputStatus(m_owner, pin_index, value, Unwrap(stamp, m_now));
        return 0;

    case HM_PIN_QUERY:
        // Whether the pin is connected: wired, or fed by the host's user.
        return pin != nullptr && pin->IsConnected() ? 1 : 0;

    case HM_SAMPLE_CLOCK:
        return static_cast<int32_t>(SampleClock());

    case HM_SEND_MIDI:
        if (pin == nullptr || !pin->info.IsOutput() || !pin->info.IsMidi()) return 0;
        m_router.OnMidiOut(m_owner, pin_index, value, Unwrap(stamp, m_now));
        return 0;

    case HM_PIN_BUFFER:
        if (pin == nullptr || !pin->info.IsAudio()) return 0;
        return static_cast<int32_t>(reinterpret_cast<intptr_t>(pin->buffer));

    case HM_BUFFER_BASE:
        return static_cast<int32_t>(BufferBase());

    case HM_SLEEP:
        // Asked while an event is handled, the sleep begins after the
        // stretch that follows the event: an event always wakes a module
        // for at least that one process call.
        if (m_handling_event)
            m_sleep_after_stretch = true;
        else
            m_asleep = true;
        return 0;

    case HM_HOST_VENDOR:
        WriteText(ptr, kVendorTextSize, m_config.vendor);
        return 0;

    case HM_PIN_COUNT:
        return PinCountAnswer();

    case HM_PIN_FILE_PATH: {
        // value = the buffer's size; the full path of the pin's text.
        std::string path;
        if (pin != nullptr && pin->info.datatype == DT_STRING && !pin->value.text.empty()) {
            path = pin->value.text;
            if (path[0] != '/') {
                const std::string dir = m_config.file_directory.empty()
                                            ? WorkingDirectory()
                                            : m_config.file_directory;
                path = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + path;
            }
        }
        WriteText(ptr, value, path);
        return 0;
    }

    case HM_SEND_TO_GUI: {
        // Kept (payload copied) for the panel side, which gets it after the block.
        std::vector<uint8_t> data;
        if (ptr != nullptr && index > 0) {
            const auto* bytes = static_cast<const uint8_t*>(ptr);
            data.assign(bytes, bytes + index);
        }
        if (entry != nullptr) entry->payload = data;
        m_owner.Panel().PostMessageFromAudio(value, std::move(data));
        return 0;
    }

    case HM_ADD_EVENT: {
        if (ptr == nullptr) return 0;
        QueuedEvent q;
        std::memcpy(&q.event, ptr, sizeof q.event);  // copied at once
        q.event.next = nullptr;
        q.when = Unwrap(q.event.time_stamp, m_now);
        if (entry != nullptr) entry->event = q.event;
        Queue(std::move(q));
        return 0;
    }

    case HM_PROCESS_CHANGED: {
        VXModuleRecord* r = record != nullptr ? record : m_record;
        if (r != nullptr) m_process = r->process;
        if (entry != nullptr) entry->process_entry = reinterpret_cast<void*>(m_process);
        return 0;
    }

    case HM_HOST_VERSION:
        return m_config.host_version;

    default:
        return 0;
    }
}

}  // namespace vxhost
