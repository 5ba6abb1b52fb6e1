// One instance's pending events, ordered by time stamp and, for equal stamps,
// by arrival (stable). Push and Pop take logarithmic time. Times are kept as 64-bit absolute sample counts; the
// module sees the low 32 bits (its 32-bit sample clock), and 32-bit stamps
// from a module are unwrapped against the instance's current clock.
#pragma once

#include <cstdint>
#include <cstddef>
#include <map>
#include <functional>
#include <unordered_map>

#include "vx_host/pin.h"
#include "vx_sdk2/vx_records.h"

namespace vxhost {

struct QueuedEvent {
    int64_t when = 0;
    VxEvent event{};
    // Before delivery: the host pin (table index) whose variable is written
    // again, with the new value to store first when there is one.
    int32_t pin = -1;
    bool has_new_value = false;
    PinValue new_value;
    // An unconnected audio input whose new value fills its buffer from the
    // event's clock to the end of the block.
    bool refill_buffer = false;
    // A status an output reported along a wire (Routing::OnOutputStatus).
    bool wire_report = false;
    // A host-side action run at this clock instead of delivering an event
    // (used to send dispatcher calls at a given clock, e.g. in tests).
    std::function<void()> action;
};

class EventQueue {
public:
    // After every event with the same or an earlier time.
    void Push(QueuedEvent event);
    bool Empty() const { return m_events.empty(); }
    size_t Size() const { return m_events.size(); }
    const QueuedEvent& Front() const { return m_events.begin()->second; }
    QueuedEvent Pop();
    // The ET_PIN_UPDATE queued last for the host pin (table index), while it
    // is still pending; null when there is none.
    const QueuedEvent* LastStatus(int32_t pin) const;

private:
    using Events = std::multimap<int64_t, QueuedEvent>;
    // A multimap inserts an equal key after the ones it holds already, and
    // its iterators stay valid until their element is erased.
    Events m_events;
    std::unordered_map<int32_t, Events::iterator> m_last_status;  // by host pin
};

// The 64-bit time a 32-bit stamp stands for, taken as the nearest one to
// reference (within +-2^31 samples).
inline int64_t Unwrap(uint32_t stamp, int64_t reference) {
    return reference + static_cast<int32_t>(stamp - static_cast<uint32_t>(reference));
}

}  // namespace vxhost
