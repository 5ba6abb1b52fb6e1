// The answers to the panel side's host requests (HG_ opcodes). Pin opcodes
// take the panel index. Every copy the host makes is bounded: texts from a
// module are read up to kMaxModuleText bytes, HG_GET_LIST_TEXT writes at most
// the capacity it is given, its terminating zero included. Nothing here
// throws into the module: a failure is handed to the running action.
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "vx_host/instance.h"
#include "vx_host/panel_side.h"
#include "vx_host/pin_store.h"
#include "vx_host/values.h"

namespace vxhost {

int32_t PanelSide::OnHostRequest(VXGuiRecord* record, int32_t opcode, int32_t index,
                                 int32_t value, void* ptr, float opt) {
    (void)record;  // during makeModule the host does not know it yet
    if (m_record == nullptr && !m_creating) return 0;
    try {
        if (!m_transcript.Enabled()) return AnswerRequest(opcode, index, value, ptr, opt, nullptr);
        const uint32_t clock = m_owner.Audio().SampleClock();
        TranscriptEntry e = TranscriptEntry::Call(EntryKind::PanelRequest, m_owner.Id(), clock,
                                                  opcode, index, value, ptr, opt);
        const size_t position = m_transcript.Add(std::move(e));
        TranscriptEntry scratch;
        const int32_t result = AnswerRequest(opcode, index, value, ptr, opt, &scratch);
        TranscriptEntry& entry = m_transcript.At(position);
        entry.result = result;
        entry.payload = std::move(scratch.payload);
        return result;
    } catch (const std::exception& e) {
        m_post.Fail("instance '" + m_owner.Name() + "': " + PanelRequestName(opcode) + ": " +
                    e.what());
    } catch (...) {
        m_post.Fail("instance '" + m_owner.Name() + "': " + PanelRequestName(opcode) + " failed");
    }
    return 0;
}

int32_t PanelSide::AnswerRequest(int32_t opcode, int32_t index, int32_t value, void* ptr,
                                 float opt, TranscriptEntry* entry) {
    const int32_t pin_index = m_owner.PinByPanelIndex(index);
    HostPin* pin = pin_index >= 0 ? &m_owner.Pin(pin_index) : nullptr;

    switch (opcode) {
    case HG_REDRAW:
        ++m_redraws;
        return 0;

    case HG_PIN_COUNT:
        return m_owner.PanelPinCount();

    case HG_SET_TEXT: {
        const std::string text = BoundedText(ptr);
        if (entry != nullptr) entry->payload.assign(text.begin(), text.end());
        if (pin != nullptr) {
            StorePanelText(*pin, text);
            // A text pin the audio side shares takes the panel's text too.
            if (SharedWithAudio(pin->info)) m_router.OnPanelToAudio(m_owner, index, pin->value);
        }
        return 0;
    }

    case HG_GET_TEXT:
        // The address of the host's own copy, valid until the next set.
        return pin != nullptr ? static_cast<int32_t>(reinterpret_cast<intptr_t>(PanelText(*pin)))
                              : 0;

    case HG_ADD_PIN: {
        // index = data type, value = direction, ptr = name.
        const std::string name = BoundedText(ptr);
        if (entry != nullptr) entry->payload.assign(name.begin(), name.end());
        return m_owner.AddPanelPin(index, value, name) >= 0 ? 1 : 0;
    }

    case HG_GET_VALUE:
        if (pin != nullptr && ptr != nullptr) std::memcpy(ptr, &pin->panel.word, 4);
        return 0;

    case HG_SET_VALUE: {
        uint32_t word = 0;
        if (pin == nullptr || !PanelWordFromRequest(pin->info, value, opt, word)) return 0;
        Write(pin_index, word, Writer::Module);
        return 0;
    }

    case HG_SET_LIST_TEXT: {
        // value (0 or 1000 as the modules send it) is not used.
        const std::string text = BoundedText(ptr);
        if (entry != nullptr) entry->payload.assign(text.begin(), text.end());
        if (pin != nullptr) pin->panel.list_text = ToUtf16(text);
        return 0;
    }

    case HG_GET_LIST_TEXT: {
        // value = capacity in UTF-16 units. Every answer is the capacity the
        // whole text needs, its terminating zero included.
        if (pin == nullptr) return 0;
        // A pin without a list of its own shows the list of the control it
        // is wired to (a choice pin at the other end of its first panel wire).
        const std::u16string* list = &pin->panel.list_text;
        if (list->empty() && !pin->panel.links.empty()) {
            const PinRef& peer = pin->panel.links.front();
            list = &peer.instance->Pin(peer.pin).panel.list_text;
        }
        const std::u16string& text = *list;
        const int32_t needed = static_cast<int32_t>(text.size()) + 1;
        if (value <= 0 || ptr == nullptr) return needed;
        const size_t n = std::min(text.size(), static_cast<size_t>(value) - 1);
        char16_t* out = static_cast<char16_t*>(ptr);
        std::memcpy(out, text.data(), n * sizeof(char16_t));
        out[n] = u'\0';
        return needed;
    }

    case HG_SET_IDLE:
        m_idle = index != 0;
        return 0;

    default:
        // HG_REQUEST_3, 4, 11, 18, 19, 20 and any other: recorded, answered 0.
        return 0;
    }
}

}  // namespace vxhost
