/*
 * Holds the values and messages meant for the panel in the order they were posted, bounded by a
 * count and a byte total. Adding mail ends in Trim, which drops from the front, oldest first.
 */
#include "vx_host/panel_mail.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vxhost {

void PanelMail::PostValue(int32_t pin, uint32_t word) {
    Mail mail;
    mail.pin = pin;
    mail.word = word;
    Push(std::move(mail));
}

void PanelMail::PostMessage(int32_t id, std::vector<uint8_t> data) {
    Mail mail;
    mail.id = id;
    mail.data = std::move(data);
    Push(std::move(mail));
}

bool PanelMail::HasDeliverable(bool panel_exists) const {
    if (panel_exists) return !m_mail.empty();
    return std::any_of(m_mail.begin(), m_mail.end(),
                       [](const Mail& mail) { return !mail.IsMessage(); });
}

std::deque<Mail> PanelMail::TakeAll() {
    std::deque<Mail> out;
    out.swap(m_mail);
    m_bytes = 0;
    return out;
}

void PanelMail::PutBack(std::deque<Mail> kept) {
    for (const Mail& mail : kept) m_bytes += mail.data.size();
    // Kept mail goes in front of what was posted since TakeAll, so the order of posting survives.
    m_mail.insert(m_mail.begin(), std::make_move_iterator(kept.begin()),
                  std::make_move_iterator(kept.end()));
    Trim();
}

void PanelMail::Push(Mail mail) {
    m_bytes += mail.data.size();
    m_mail.push_back(std::move(mail));
    Trim();
}

void PanelMail::Trim() {
    // The byte limit alone does not remove the last mail: one message larger than the whole limit
    // stays.
    while (m_mail.size() > kMaxAudioMail || (m_bytes > kMaxAudioMailBytes && m_mail.size() > 1)) {
        m_bytes -= m_mail.front().data.size();
        m_mail.pop_front();
    }
}

}  // namespace vxhost
