/*
 * Runs host actions that may call into modules. Notices they queue are delivered by Settle, and
 * the first failure is remembered and thrown when the outermost Act ends. Limits on notifications
 * per action and on nesting depth stop endless echoes.
 */
#include "vx_host/panel_post.h"

#include "vx_host/error.h"
#include "vx_host/instance.h"

namespace vxhost {

void PanelPost::Act(const std::function<void()>& action) {
    // A nested action shares the outer one's counters, queue and error, so its recorded failure
    // surfaces only when the outermost Act ends.
    if (m_depth > 0) {
        action();
        return;
    }
    m_depth = 1;
    m_delivered = 0;
    m_error.clear();
    try {
        action();
        Settle();
    } catch (...) {
        m_depth = 0;
        // An exception can skip the LeaveCall that pairs with EnterCall, so the depth starts again
        // from zero.
        m_nesting = 0;
        m_queue.clear();
        throw;
    }
    m_depth = 0;
    m_queue.clear();
    if (!m_error.empty()) {
        std::string message;
        message.swap(m_error);
        throw HostError(message);
    }
}

void PanelPost::Settle() {
    while (!m_queue.empty() && m_error.empty()) {
        const PanelNotice notice = m_queue.front();
        m_queue.pop_front();
        notice.instance->Panel().Deliver(notice);
    }
}

bool PanelPost::CountNotification(const Instance& instance) {
    if (!m_error.empty()) return false;
    if (++m_delivered <= m_config.max_panel_notifications) return true;
    Fail("instance '" + instance.Name() + "': echo loop: more than " +
         std::to_string(m_config.max_panel_notifications) +
         " pin-change notifications in one action");
    return false;
}

bool PanelPost::EnterCall(const Instance& instance) {
    if (!m_error.empty()) return false;
    if (m_nesting >= kMaxPanelNesting) {
        Fail("instance '" + instance.Name() + "': echo loop: panel calls nested more than " +
             std::to_string(kMaxPanelNesting) + " deep");
        return false;
    }
    ++m_nesting;
    return true;
}

void PanelPost::Fail(const std::string& message) {
    if (m_error.empty()) m_error = message;
}

}  // namespace vxhost
