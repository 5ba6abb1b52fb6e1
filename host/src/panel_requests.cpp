#include "vx_host/panel_requests.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "vx_host/instance.h"
#include "vx_host/module_text.h"
#include "vx_host/pin_store.h"

namespace vxhost {

namespace {

// A text from the module, copied into the transcript entry as well.
std::string TextOf(const void* ptr, TranscriptEntry* details) {
    std::string text = BoundedText(ptr);
    if (details != nullptr) details->payload.assign(text.begin(), text.end());
    return text;
}

}  // namespace

// HG_REQUEST_3, 4, 11, 18, 19, 20 and any other opcode: recorded, answered 0.
const PanelRequests::Entry PanelRequests::kHandlers[] = {
    {HG_REDRAW, &PanelRequests::Redraw},
    {HG_PIN_COUNT, &PanelRequests::PinCount},
    {HG_SET_TEXT, &PanelRequests::SetText},
    {HG_GET_TEXT, &PanelRequests::GetText},
    {HG_ADD_PIN, &PanelRequests::AddPin},
    {HG_GET_VALUE, &PanelRequests::GetValue},
    {HG_SET_VALUE, &PanelRequests::SetValue},
    {HG_SET_LIST_TEXT, &PanelRequests::SetListText},
    {HG_GET_LIST_TEXT, &PanelRequests::GetListText},
    {HG_SET_IDLE, &PanelRequests::SetIdle},
};

PanelRequests::PanelRequests(Instance& owner, Transcript& transcript, PanelPost& post,
                             PanelSide& panel, PinTable& pins, Router& router,
                             const InstanceClock& clock)
    : m_owner(owner),
      m_transcript(transcript),
      m_post(post),
      m_panel(panel),
      m_pins(pins),
      m_router(router),
      m_clock(clock) {}

int32_t PanelRequests::Answer(VXGuiRecord* record, int32_t opcode, int32_t index, int32_t value,
                              void* ptr, float opt) {
    (void)record;  // during makeModule the host does not know it yet
    if (!m_panel.TakesRequests()) return 0;
    try {
        return m_transcript.Record(
            TranscriptEntry::Call(EntryKind::PanelRequest, m_owner.Id(), m_clock.Now(), opcode,
                                  index, value, ptr, opt),
            [&](TranscriptEntry* details) {
                for (const Entry& e : kHandlers) {
                    if (e.opcode != opcode) continue;
                    const int32_t pin_index = m_pins.ByPanelIndex(index);
                    HostPin* pin = pin_index >= 0 ? &m_pins.Pin(pin_index) : nullptr;
                    return (this->*e.handler)(
                        Request{index, value, ptr, opt, pin_index, pin, details});
                }
                return 0;
            });
    } catch (const std::exception& e) {
        m_post.Fail("instance '" + m_owner.Name() + "': " + PanelRequestName(opcode) + ": " +
                    e.what());
    } catch (...) {
        m_post.Fail("instance '" + m_owner.Name() + "': " + PanelRequestName(opcode) + " failed");
    }
    return 0;
}

int32_t PanelRequests::Redraw(const Request&) {
    m_panel.CountRedraw();
    return 0;
}

int32_t PanelRequests::PinCount(const Request&) { return m_pins.PanelCount(); }

int32_t PanelRequests::SetText(const Request& r) {
    const std::string text = TextOf(r.ptr, r.details);
    if (r.pin == nullptr) return 0;
    StorePanelText(*r.pin, text);
    // A text pin the audio side shares takes the panel's text too.
    if (SharedWithAudio(r.pin->info)) m_router.OnPanelToAudio(m_owner, r.pin_index, r.pin->value);
    return 0;
}

// The address of the host's own copy, valid until the next set.
int32_t PanelRequests::GetText(const Request& r) {
    if (r.pin == nullptr) return 0;
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(PanelText(*r.pin)));
}

// index = data type, value = direction, ptr = name.
int32_t PanelRequests::AddPin(const Request& r) {
    const std::string name = TextOf(r.ptr, r.details);
    return m_pins.AddPanelPin(r.index, r.value, name) >= 0 ? 1 : 0;
}

int32_t PanelRequests::GetValue(const Request& r) {
    if (r.pin != nullptr && r.ptr != nullptr) std::memcpy(r.ptr, &r.pin->panel.word, 4);
    return 0;
}

int32_t PanelRequests::SetValue(const Request& r) {
    uint32_t word = 0;
    if (r.pin == nullptr || !PanelWordFromRequest(r.pin->info, r.value, r.opt, word)) return 0;
    m_panel.WriteFromModule(r.pin_index, word);
    return 0;
}

// value (0 or 1000 as the modules send it) is not used.
int32_t PanelRequests::SetListText(const Request& r) {
    const std::string text = TextOf(r.ptr, r.details);
    if (r.pin != nullptr) r.pin->panel.list_text = ToUtf16(text);
    return 0;
}

// value = capacity in UTF-16 units. Every answer is the capacity the whole
// text needs, its terminating zero included.
int32_t PanelRequests::GetListText(const Request& r) {
    if (r.pin == nullptr) return 0;
    // A pin without a list of its own shows the list of the control it is
    // wired to (a choice pin at the other end of its first panel wire).
    const std::u16string* list = &r.pin->panel.list_text;
    if (list->empty() && !r.pin->panel.links.empty()) {
        const PinRef& peer = r.pin->panel.links.front();
        list = &peer.instance->Pin(peer.pin).panel.list_text;
    }
    const std::u16string& text = *list;
    const int32_t needed = static_cast<int32_t>(text.size()) + 1;
    if (r.value <= 0 || r.ptr == nullptr) return needed;
    const size_t n = std::min(text.size(), static_cast<size_t>(r.value) - 1);
    char16_t* out = static_cast<char16_t*>(r.ptr);
    std::memcpy(out, text.data(), n * sizeof(char16_t));
    out[n] = u'\0';
    return needed;
}

int32_t PanelRequests::SetIdle(const Request& r) {
    m_panel.SetIdleRequested(r.index != 0);
    return 0;
}

}  // namespace vxhost
