#include "vx_host/routing.h"

#include <cstring>

#include "vx_host/error.h"
#include "vx_host/pin_store.h"
#include "vx_host/values.h"

namespace vxhost {

namespace {

// The same value, bit for bit (a NaN equals the same NaN).
bool SameValue(const PinValue& a, const PinValue& b) {
    return std::memcmp(&a.number, &b.number, sizeof a.number) == 0 && a.text == b.text;
}

// The status an input holds once its event has been handled: the
// framework sets a pin told ST_CHANGED back to ST_STATIC after its handler.
int32_t StatusAfter(int32_t status) { return status == ST_CHANGED ? ST_STATIC : status; }

// A wire's report that tells the input nothing the wire's last report, for
// the same clock and not yet delivered, has not told it already: the input
// would go on holding the same value and the same status. A change
// (ST_CHANGED) is new unless the last report is that change at this clock
// with this value; a static or streaming report is new only when the input
// would hold another status after the last one (a static report after a
// change at the same clock is not: the change has left the input static).
bool TellsNothingNew(Instance& instance, const QueuedEvent& report) {
    const QueuedEvent* last = instance.Audio().LastStatus(report.pin);
    if (last == nullptr || !last->wire_report || last->when != report.when) return false;
    if (last->has_new_value != report.has_new_value ||
        (report.has_new_value && !SameValue(last->new_value, report.new_value)))
        return false;
    const int32_t status = report.event.data1;
    if (status == ST_CHANGED) return last->event.data1 == ST_CHANGED;
    return StatusAfter(last->event.data1) == status;
}

}  // namespace

void Routing::OnOutputStatus(Instance& from, int32_t pin, int32_t status, int64_t when) {
    const HostPin& out = from.Pin(pin);
    // "DSP 2 GUI - Out" reaches its panel as the value of "DSP 2 GUI - In"
    // (delivered after the block).
    const int32_t coupled = from.CoupledPanelInput(pin);
    if (coupled >= 0) from.Mail().PostValue(coupled, PanelWord(from.Pin(coupled).info, out.value));
    const bool carries_value = !out.info.IsAudio() && !out.info.IsMidi();
    for (const PinRef& sink : out.sinks) {
        if (sink.instance->Audio().IsClosed()) continue;
        QueueStatus(*sink.instance, sink.pin, status, when, carries_value ? &out.value : nullptr,
                    false, &from);
    }
}

void Routing::OnMidiOut(Instance& from, int32_t pin, int32_t message, int64_t when) {
    m_midi.Keep(from, pin, message, when);
    for (const PinRef& sink : from.Pin(pin).sinks) {
        if (sink.instance->Audio().IsClosed()) continue;
        QueueMidi(*sink.instance, sink.pin, message, when, &from);
    }
}

void Routing::OnPanelToAudio(Instance& instance, int32_t pin, const PinValue& value) {
    // Before the start the value waits for Start, which writes every
    // variable and sends the first status.
    if (!m_clock.started || instance.Audio().IsClosed()) {
        StoreValue(instance.Pin(pin), value);
        return;
    }
    QueueStatus(instance, pin, ST_CHANGED, m_clock.now, &value, false);
}

void Routing::QueueStatus(Instance& instance, int32_t pin, int32_t status, int64_t when,
                          const PinValue* value, bool refill, const Instance* sender) {
    HostPin& p = instance.Pin(pin);
    if (!p.info.HasAudioSide()) {
        // No audio-side pin to tell; the value is kept (for the panel side).
        if (value != nullptr) StoreValue(p, *value);
        WriteVariable(p);
        return;
    }
    QueuedEvent q;
    q.when = when;
    q.event.type = ET_PIN_UPDATE;
    q.event.data1 = status;
    q.event.ptr = p.info.audio_index;
    q.pin = pin;
    if (value != nullptr) {
        q.has_new_value = true;
        q.new_value = *value;
    }
    q.refill_buffer = refill;
    q.wire_report = sender != nullptr;
    // A source may report its status many times at one clock (once for
    // every event it handles there, static and changed in turn); its sinks
    // are told what changes for them, once.
    if (q.wire_report && TellsNothingNew(instance, q)) return;
    Queue(instance, std::move(q), sender, "status");
}

void Routing::QueueMidi(Instance& instance, int32_t pin, int32_t message, int64_t when,
                        const Instance* sender) {
    QueuedEvent q;
    q.when = when;
    q.event.type = ET_MIDI;
    q.event.data1 = message;
    // OnMidiMessage's 16-bit value: the audio-side index of the input.
    q.event.data2 = instance.Pin(pin).info.audio_index & 0xFFFF;
    Queue(instance, std::move(q), sender, "MIDI");
}

void Routing::Queue(Instance& instance, QueuedEvent event, const Instance* sender,
                    const char* flood) {
    if (instance.Audio().Queue(std::move(event))) return;
    const std::string full = "instance '" + instance.Name() + "' has " +
                             std::to_string(instance.Audio().PendingLimit()) +
                             " events pending already";
    if (sender != nullptr && sender != &instance)
        throw HostError("instance '" + sender->Name() + "': " + flood + " flood: " + full);
    throw HostError("instance '" + instance.Name() + "': " + flood + " not queued: " + full);
}

}  // namespace vxhost
