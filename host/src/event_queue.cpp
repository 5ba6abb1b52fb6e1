#include "vx_host/event_queue.h"

#include <utility>

namespace vxhost {

void EventQueue::Push(QueuedEvent event) {
    const int64_t when = event.when;
    m_events.emplace(when, std::move(event));
}

QueuedEvent EventQueue::Pop() {
    auto first = m_events.begin();
    QueuedEvent e = std::move(first->second);
    m_events.erase(first);
    return e;
}

}  // namespace vxhost
