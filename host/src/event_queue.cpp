#include "vx_host/event_queue.h"

#include <algorithm>

namespace vxhost {

void EventQueue::Push(QueuedEvent event) {
    // After every event with the same or an earlier time: stable for equal stamps.
    auto at = std::upper_bound(
        m_events.begin(), m_events.end(), event.when,
        [](int64_t when, const QueuedEvent& e) { return when < e.when; });
    m_events.insert(at, std::move(event));
}

QueuedEvent EventQueue::Pop() {
    QueuedEvent e = std::move(m_events.front());
    m_events.pop_front();
    return e;
}

}  // namespace vxhost
