// What an instance's audio side sends its panel side, in the order sent:
// values reported on "DSP 2 GUI - Out" (for the panel pin "DSP 2 GUI - In")
// and HM_SEND_TO_GUI messages. The panel side delivers it after each block
// (PanelSide::DeliverMail); messages wait until the panel side exists.
//
// Bounds: at most kMaxAudioMail pieces and kMaxAudioMailBytes bytes of
// message data wait; past either the oldest go first. So a module that
// sends without a panel side to take the mail holds a bounded amount.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace vxhost {

constexpr size_t kMaxAudioMail = 4096;
constexpr size_t kMaxAudioMailBytes = size_t(1) << 20;

struct Mail {
    int32_t pin = -1;  // a value for this panel pin (table index); -1: a message
    uint32_t word = 0;
    int32_t id = 0;    // a message's identifier and bytes
    std::vector<uint8_t> data;
    bool IsMessage() const { return pin < 0; }
};

class PanelMail {
public:
    void PostValue(int32_t pin, uint32_t word);
    void PostMessage(int32_t id, std::vector<uint8_t> data);
    // Whether anything can be delivered now: values always, messages only
    // once the panel side exists.
    bool HasDeliverable(bool panel_exists) const;
    size_t Count() const { return m_mail.size(); }
    // Bytes of message data waiting.
    size_t Bytes() const { return m_bytes; }
    // Takes everything waiting, oldest first.
    std::deque<Mail> TakeAll();
    // Puts back what could not be delivered yet, ahead of anything sent since.
    void PutBack(std::deque<Mail> kept);

private:
    void Push(Mail mail);
    void Trim();

    std::deque<Mail> m_mail;
    size_t m_bytes = 0;
};

}  // namespace vxhost
