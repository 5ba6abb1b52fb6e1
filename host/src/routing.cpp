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

// A wire's report that says again what the input's last status, reported
// along the wire for the same clock and not yet delivered, says already:
// the same status and the same value.
bool RepeatsPending(Instance& instance, const QueuedEvent& report) {
    const QueuedEvent* last = instance.Audio().LastStatus(report.pin);
    return last != nullptr && last->wire_report && last->when == report.when &&
           last->event.data1 == report.event.data1 &&
           last->has_new_value == report.has_new_value &&
           (!report.has_new_value || SameValue(last->new_value, report.new_value));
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
    // A source may report one status many times at one clock (once for
    // every event it handles there); its sinks are told once.
    if (q.wire_report && RepeatsPending(instance, q)) return;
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
