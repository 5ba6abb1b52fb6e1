/*
 * Keeps events sorted by clock and remembers, for each pin, the status event pushed last.
 */
#include "vx_host/event_queue.h"

#include <utility>

namespace vxhost {

void EventQueue::Push(QueuedEvent event) {
    const int64_t when = event.when;
    const bool status = event.pin >= 0 && event.event.type == ET_PIN_UPDATE;
    const int32_t pin = event.pin;
    const Events::iterator added = m_events.emplace(when, std::move(event));
    // The last push wins whatever its clock: after pushes at 20 and then 10, LastStatus gives the
    // one at 10.
    if (status) m_last_status[pin] = added;
}

// The queue must not be empty.
QueuedEvent EventQueue::Pop() {
    auto first = m_events.begin();
    QueuedEvent e = std::move(first->second);
    if (e.pin >= 0 && e.event.type == ET_PIN_UPDATE) {
        const auto last = m_last_status.find(e.pin);
        // A newer status for the pin keeps its entry; otherwise the entry must go before its
        // iterator dies.
        if (last != m_last_status.end() && last->second == first) m_last_status.erase(last);
    }
    m_events.erase(first);
    return e;
}

const QueuedEvent* EventQueue::LastStatus(int32_t pin) const {
    const auto last = m_last_status.find(pin);
    return last == m_last_status.end() ? nullptr : &last->second->second;
}

}  // namespace vxhost
