// How events reach instances: statuses and MIDI along the wires, panel
// writes to the audio side, and the statuses and events the host itself
// queues. Every queue is bounded (HostConfig::max_pending_events): an event
// that does not fit is a HostError that names the instance responsible: the
// sender of a status or MIDI flood, or the instance whose queue is full when
// the host queues from outside.
#pragma once

#include <cstdint>
#include <string>

#include "vx_host/event_queue.h"
#include "vx_host/instance.h"
#include "vx_host/patch_clock.h"
#include "vx_host/recordings.h"
#include "vx_host/router.h"

namespace vxhost {

class Routing : public Router {
public:
    // clock: the host's, read at every call (the host that owns it owns
    // this routing too, and declares the clock first).
    explicit Routing(const PatchClock& clock) : m_clock(clock) {}

    void OnOutputStatus(Instance& from, int32_t pin, int32_t status, int64_t when) override;
    void OnMidiOut(Instance& from, int32_t pin, int32_t message, int64_t when) override;
    void OnPanelToAudio(Instance& instance, int32_t pin, const PinValue& value) override;

    // An ET_PIN_UPDATE for the pin (table index) at when; value: the new
    // value that goes into the pin first (null: none); refill: an
    // unconnected audio input's buffer takes the value from the event's
    // clock; sender: the instance whose output reported the status along a
    // wire (null: the host's own). A pin with no audio-side counterpart only
    // keeps the value. A wire's report that would leave the input with the
    // status and value that the wire's last report for the same clock, still
    // pending, leaves it with is not queued: the input is told each change
    // once, not each report (a static report after a change is no change,
    // the framework having set the input static after the change).
    void QueueStatus(Instance& instance, int32_t pin, int32_t status, int64_t when,
                     const PinValue* value, bool refill, const Instance* sender = nullptr);
    // An ET_MIDI for the MIDI input pin (table index) at when.
    void QueueMidi(Instance& instance, int32_t pin, int32_t message, int64_t when,
                   const Instance* sender = nullptr);
    // Any event (or action) into the instance's queue.
    void Queue(Instance& instance, QueuedEvent event, const Instance* sender = nullptr,
               const char* flood = "event");

    // What the recorded MIDI outputs sent (Host::RecordMidi).
    MidiRecordings& Midi() { return m_midi; }
    const MidiRecordings& Midi() const { return m_midi; }

private:
    const PatchClock& m_clock;
    MidiRecordings m_midi;
};

}  // namespace vxhost
