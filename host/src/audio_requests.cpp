/*
 * Answers the requests a module makes of the host from inside its own calls. Answer records the
 * request in the transcript, finds the handler by opcode in a table, resolves the index to a pin
 * and passes everything on as one Request. The handlers work on state shared with AudioSide
 * (clock, queue, process entry) and on the pin table, and hand statuses and MIDI to the router and
 * panel messages to the mail. An exception from a handler is kept through AudioSide::Fail, and
 * AudioSide throws it once the module's call has returned.
 */
#include "vx_host/audio_requests.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <string>

#include "vx_host/error.h"
#include "vx_host/instance.h"
#include "vx_host/values.h"

namespace vxhost {

namespace {

// Copies text into a buffer of size bytes, cut to fit, always terminated.
void WriteText(void* buffer, int32_t size, const std::string& text) {
    // The size test comes before the cast below: a negative size would turn into a huge size_t.
    if (buffer == nullptr || size <= 0) return;
    // One byte is kept for the terminator: "abcdef" into 4 bytes gives "abc", and a size of 1
    // gives an empty text.
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    static_cast<char*>(buffer)[n] = '\0';
}

std::string WorkingDirectory() {
    char buffer[PATH_MAX];
    // When getcwd fails, "." keeps the joined path relative to the current directory.
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

// The 32-bit clock a module passes in ptr.
uint32_t Stamp(const void* ptr) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ptr)); }

}  // namespace

// Searched from the top by Answer; an opcode without a line here is answered 0.
const AudioRequests::Entry AudioRequests::kHandlers[] = {
    {HM_PIN_STATUS, &AudioRequests::PinStatus},
    {HM_PIN_QUERY, &AudioRequests::PinQuery},
    {HM_SAMPLE_CLOCK, &AudioRequests::SampleClock},
    {HM_SEND_MIDI, &AudioRequests::SendMidi},
    {HM_PIN_BUFFER, &AudioRequests::PinBuffer},
    {HM_BUFFER_BASE, &AudioRequests::BufferBase},
    {HM_SLEEP, &AudioRequests::Sleep},
    {HM_HOST_VENDOR, &AudioRequests::HostVendor},
    {HM_PIN_COUNT, &AudioRequests::PinCount},
    {HM_PIN_FILE_PATH, &AudioRequests::PinFilePath},
    {HM_SEND_TO_GUI, &AudioRequests::SendToGui},
    {HM_ADD_EVENT, &AudioRequests::AddEvent},
    {HM_PROCESS_CHANGED, &AudioRequests::ProcessChanged},
    {HM_HOST_VERSION, &AudioRequests::HostVersion},
};

AudioRequests::AudioRequests(Instance& owner, const HostConfig& config, Transcript& transcript,
                             AudioSide& audio, PinTable& pins, PanelMail& mail, Router& router)
    : m_owner(owner),
      m_config(config),
      m_transcript(transcript),
      m_audio(audio),
      m_pins(pins),
      m_mail(mail),
      m_router(router) {}

int32_t AudioRequests::Answer(VXModuleRecord* record, int32_t opcode, int32_t index,
                              int32_t value, void* ptr, float opt) {
    // The module's frames lie between this call and the host's, so exceptions are caught here
    // instead of unwinding through them.
    try {
        return m_transcript.Record(
            TranscriptEntry::Call(EntryKind::Request, m_owner.Id(), m_audio.SampleClock(), opcode,
                                  index, value, ptr, opt),
            [&](TranscriptEntry* details) {
                for (const Entry& e : kHandlers) {
                    if (e.opcode != opcode) continue;
                    // Looked up for every opcode, even where index is something else (a byte count
                    // in SendToGui), so a handler uses the pin only if its opcode takes one.
                    const int32_t pin_index = m_pins.ByAudioIndex(index);
                    HostPin* pin = pin_index >= 0 ? &m_pins.Pin(pin_index) : nullptr;
                    return (this->*e.handler)(
                        Request{record, index, value, ptr, pin_index, pin, details});
                }
                return 0;  // any other opcode
            });
    } catch (const HostError& e) {
        // Passed on as it is, since the HostErrors thrown here already name the instance. Fail
        // keeps the first message until it is thrown; later ones are dropped.
        m_audio.Fail(e.what());
    } catch (const std::exception& e) {
        m_audio.Fail("instance '" + m_owner.Name() + "': " + RequestName(opcode) + ": " +
                     e.what());
    } catch (...) {
        m_audio.Fail("instance '" + m_owner.Name() + "': " + RequestName(opcode) + " failed");
    }
    // After a failure the module gets 0, and the transcript entry keeps its initial result,
    // because Record completes it only when the handler returns.
    return 0;
}

// An output reports its status; the host reads its variable and passes both
// on along its wires.
int32_t AudioRequests::PinStatus(const Request& r) {
    if (r.pin == nullptr || !r.pin->info.IsOutput()) return 0;
    r.pin->status = r.value;
    // Read before the router is called, so that the value passed along the wires belongs to this
    // status.
    ReadVariable(*r.pin, r.pin->value);
    // The module's stamp has 32 bits; Unwrap widens it to the host's 64-bit clock with the help of
    // the current one.
    m_router.OnOutputStatus(m_owner, r.pin_index, r.value,
                            Unwrap(Stamp(r.ptr), m_audio.Now()));
    return 0;
}

// Whether the pin is connected: wired, or fed by the host's user.
int32_t AudioRequests::PinQuery(const Request& r) {
    return r.pin != nullptr && r.pin->IsConnected() ? 1 : 0;
}

int32_t AudioRequests::SampleClock(const Request&) {
    return static_cast<int32_t>(m_audio.SampleClock());
}

int32_t AudioRequests::SendMidi(const Request& r) {
    if (r.pin == nullptr || !r.pin->info.IsOutput() || !r.pin->info.IsMidi()) return 0;
    m_router.OnMidiOut(m_owner, r.pin_index, r.value, Unwrap(Stamp(r.ptr), m_audio.Now()));
    return 0;
}

int32_t AudioRequests::PinBuffer(const Request& r) {
    if (r.pin == nullptr || !r.pin->info.IsAudio()) return 0;
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(r.pin->buffer));
}

int32_t AudioRequests::BufferBase(const Request&) {
    return static_cast<int32_t>(m_audio.BufferBase());
}

int32_t AudioRequests::Sleep(const Request&) {
    m_audio.Sleep();
    return 0;
}

int32_t AudioRequests::HostVendor(const Request& r) {
    // The request carries no size: the module's buffer must hold kVendorTextSize bytes.
    WriteText(r.ptr, kVendorTextSize, m_config.vendor);
    return 0;
}

// An answer set in AudioSide takes precedence over the pin table's own count.
int32_t AudioRequests::PinCount(const Request&) { return m_audio.PinCountAnswer(); }

// value = the buffer's size; the full path of the pin's text.
int32_t AudioRequests::PinFilePath(const Request& r) {
    std::string path;
    if (r.pin != nullptr && r.pin->info.datatype == DT_STRING && !r.pin->value.text.empty()) {
        path = r.pin->value.text;
        // Only a relative text gets a directory in front: "a.wav" with "/data" or "/data/" gives
        // "/data/a.wav".
        if (path[0] != '/') {
            const std::string dir =
                m_config.file_directory.empty() ? WorkingDirectory() : m_config.file_directory;
            path = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + path;
        }
    }
    // Also reached without a usable pin or text: the module then reads an empty string, not its
    // buffer's old contents.
    WriteText(r.ptr, r.value, path);
    return 0;
}

// index = byte count, value = identifier: kept (payload copied) for the
// panel side, which gets it after the block.
int32_t AudioRequests::SendToGui(const Request& r) {
    // Tested before anything is copied, so an oversized message is neither stored nor posted.
    if (r.index > kMaxGuiMessageBytes) {
        throw HostError("instance '" + m_owner.Name() + "': HM_SEND_TO_GUI of " +
                        std::to_string(r.index) + " bytes (at most " +
                        std::to_string(kMaxGuiMessageBytes) + ")");
    }
    std::vector<uint8_t> data;
    // A null pointer or a count of 0 or less still posts a message, with an empty payload.
    if (r.ptr != nullptr && r.index > 0) {
        const auto* bytes = static_cast<const uint8_t*>(r.ptr);
        data.assign(bytes, bytes + r.index);
    }
    // Copied before the move below empties data.
    if (r.details != nullptr) r.details->payload = data;
    m_mail.PostMessage(r.value, std::move(data));
    return 0;
}

int32_t AudioRequests::AddEvent(const Request& r) {
    if (r.ptr == nullptr) return 0;
    QueuedEvent q;
    std::memcpy(&q.event, r.ptr, sizeof q.event);  // copied at once
    // The link points into the module's own list, which the host's copy must not follow.
    q.event.next = nullptr;
    q.when = Unwrap(q.event.time_stamp, m_audio.Now());
    if (r.details != nullptr) r.details->event = q.event;
    // Queue refuses when max_pending_events are waiting; the event is then dropped and the refusal
    // becomes the instance's failure.
    if (!m_audio.Queue(std::move(q))) {
        throw HostError("instance '" + m_owner.Name() + "': HM_ADD_EVENT: " +
                        std::to_string(m_config.max_pending_events) +
                        " events pending already");
    }
    return 0;
}

int32_t AudioRequests::ProcessChanged(const Request& r) {
    // The record passed in is preferred to the stored one, which AudioSide sets only after
    // makeModule returns; a notice sent during creation can be served only from the former.
    m_audio.ReadProcessEntry(r.record);
    if (r.details != nullptr)
        r.details->process_entry = reinterpret_cast<void*>(m_audio.ProcessEntry());
    return 0;
}

int32_t AudioRequests::HostVersion(const Request&) { return m_config.host_version; }

}  // namespace vxhost
