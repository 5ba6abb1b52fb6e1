// The panel side's lifecycle, its dispatcher calls, the travel of a changed
// value (panel wires, audio side, echo) and the delivery of the audio side's
// mail.
#include "vx_host/panel_side.h"

#include "vx_platform/platform.h"

#include <algorithm>
#include <set>
#include <utility>

#include "vx_host/callback.h"
#include "vx_host/error.h"
#include "vx_host/instance.h"
#include "vx_host/module_call.h"
#include "vx_host/pin_store.h"

namespace vxhost {

namespace {

// Every pin reached from start along panel wires, start excluded.
std::vector<PinRef> PanelNet(Instance& owner, int32_t start) {
    // Walks depth-first with a stack. Each wire is stored at both ends, so the seen set begins
    // with the start pin; without it the walk would go back and forth forever. With A wired to B
    // and B to C, starting at A gives B, C.
    std::vector<PinRef> out;
    std::set<std::pair<Instance*, int32_t>> seen{{&owner, start}};
    std::vector<PinRef> stack{PinRef{&owner, start}};
    while (!stack.empty()) {
        const PinRef at = stack.back();
        stack.pop_back();
        for (const PinRef& next : at.instance->Pin(at.pin).panel.links) {
            if (!seen.insert({next.instance, next.pin}).second) continue;
            out.push_back(next);
            stack.push_back(next);
        }
    }
    return out;
}

}  // namespace

// The panel's write paths hand a value to the router only when this holds; one of the two flags
// alone is not enough.
bool SharedWithAudio(const PinInfo& info) {
    return (info.flags & IO_UI_COMMUNICATION) != 0 && (info.flags & IO_ALSO_DSP) != 0 &&
           info.HasAudioSide();
}

PanelSide::PanelSide(Instance& owner, Transcript& transcript, PanelPost& post, Router& router,
                     PinTable& pins, PanelMail& mail, const InstanceClock& clock)
    : m_owner(owner),
      m_transcript(transcript),
      m_post(post),
      m_router(router),
      m_pins(pins),
      m_mail(mail),
      m_clock(clock) {}

// ---- Lifecycle ---------------------------------------------------------------

void PanelSide::Create() {
    if (!TryCreate())
        throw HostError(m_owner.GetLibrary().Path() + ": makeModule(0, 2) answered null");
}

// A null answer returns false and leaves m_record null and m_closed unset, so another try is
// allowed. An answer with the wrong tag or no dispatcher throws instead. Once the panel side
// exists or has been closed, a further call is refused.
bool PanelSide::TryCreate() {
    const std::string& path = m_owner.GetLibrary().Path();
    if (m_record != nullptr || m_closed)
        throw HostError("instance '" + m_owner.Name() + "': panel side created twice");
    bool created = false;
    m_post.Act([&] {
        // The module's constructor may already ask for pin values.
        m_creating = true;
        void* answer = nullptr;
        try {
            ModuleCall call(m_owner.Name(), ModuleCall::Kind::MakeModule);
            answer =
                m_owner.GetLibrary().MakeModule(0, VX_TYPE_GUI, HostCallback(), m_owner.Handle());
        } catch (...) {
            // The flag has to drop on a throw too, or requests arriving without a record would go
            // on being answered as if a constructor were running.
            m_creating = false;
            throw;
        }
        m_creating = false;
        if (answer == nullptr) return;
        auto* record = static_cast<VXGuiRecord*>(answer);
        if (record->tag != VX_TAG_GUI || record->dispatcher == nullptr)
            throw HostError(path + ": makeModule(0, 2) returned no 'VXPM' panel record");
        m_record = record;
        created = true;
    });
    return created;
}

void PanelSide::Initialise(bool restored) { Dispatch(GO_INITIALISE, restored ? 1 : 0); }

// Does nothing for a panel side that was not created or is already closed. DispatchNow clears
// m_record after the GO_CLOSE call, which is what makes a second Close return early.
void PanelSide::Close() {
    if (m_record == nullptr) return;
    Dispatch(GO_CLOSE);
}

void PanelSide::RequireRecord(const char* what) const {
    if (m_record != nullptr) return;
    throw HostError("instance '" + m_owner.Name() + "': " + what +
                    (m_closed ? " after the panel side was closed"
                              : " before the panel side exists"));
}

// ---- Dispatcher calls ------------------------------------------------------------

int32_t PanelSide::Dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) {
    RequireRecord(PanelDispatchName(opcode).c_str());
    std::vector<uint8_t> payload;
    const std::vector<uint8_t>* copy = nullptr;
    // For GO_DSP_MESSAGE index is the byte count. The bytes are copied before the call, so the
    // transcript shows what was sent even if the module writes into the buffer.
    if (opcode == GO_DSP_MESSAGE && ptr != nullptr && index > 0) {
        payload.assign(static_cast<const uint8_t*>(ptr), static_cast<const uint8_t*>(ptr) + index);
        copy = &payload;
    }
    int32_t result = 0;
    m_post.Act([&] { result = DispatchNow(opcode, index, value, ptr, opt, copy); });
    return result;
}

// The size travels in index and the id in value, the layout Dispatch relies on when it copies the
// payload.
void PanelSide::SendDspMessage(int32_t id, const void* data, int32_t size) {
    Dispatch(GO_DSP_MESSAGE, size, id, const_cast<void*>(data));
}

bool PanelSide::Idle() { return Dispatch(GO_IDLE) != 0; }

std::vector<uint32_t> PanelSide::Paint(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) throw HostError("paint: canvas of " + std::to_string(width) +
                                                   " x " + std::to_string(height) + " pixels");
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    // The canvas borrows the memory of pixels, and both are local. It is therefore registered just
    // for the dispatch and taken out again on the normal and the throwing path; an entry left
    // behind would point to freed memory.
    vxp::Canvas canvas{pixels.data(), width, height};
    // The instance's number stands for its device context (never 0).
    const int32_t device_context = m_owner.Id() + 1;
    int32_t size[2] = {width, height};
    vxp::RegisterCanvas(device_context, &canvas);
    try {
        Dispatch(GO_PAINT, device_context, 0, size);
    } catch (...) {
        vxp::RegisterCanvas(device_context, nullptr);
        throw;
    }
    vxp::RegisterCanvas(device_context, nullptr);
    return pixels;
}

// The place where the module's dispatcher is really called. The checks come before the call in a
// fixed order: a missing record, a used-up notification budget, an earlier failure or too deep a
// nesting each answer 0 without running the module. LeaveCall is owed only after EnterCall has
// said yes. Callers wrap this in an Act, which resets the nesting if the call throws.
int32_t PanelSide::DispatchNow(int32_t opcode, int32_t index, int32_t value, void* ptr,
                               float opt, const std::vector<uint8_t>* payload) {
    if (m_record == nullptr) return 0;
    if (opcode == GO_PIN_CHANGED && !m_post.CountNotification(m_owner)) return 0;
    if (!m_post.EnterCall(m_owner)) return 0;
    if (opcode == GO_PIN_CHANGED) ++m_pin_changed;
    TranscriptEntry call = TranscriptEntry::Call(EntryKind::PanelDispatch, m_owner.Id(),
                                                 m_clock.Now(), opcode, index, value, ptr, opt);
    if (payload != nullptr && m_transcript.Enabled()) call.payload = *payload;
    VXGuiRecord* record = m_record;
    const int32_t result = m_transcript.Record(call, [&](TranscriptEntry*) {
        ModuleCall running(m_owner.Name(), ModuleCall::Kind::PanelDispatch, opcode);
        return record->dispatcher(record, opcode, index, value, ptr, opt);
    });
    m_post.LeaveCall();
    if (opcode == GO_CLOSE) {
        // The object deleted itself (and its record) inside the call.
        m_record = nullptr;
        m_closed = true;
        m_idle = false;
    }
    return result;
}

// A notice whose panel closed while it was queued is dropped, since DispatchNow answers 0 without
// a record.
void PanelSide::Deliver(const PanelNotice& notice) {
    DispatchNow(notice.opcode, notice.index, 0, nullptr, 0.0f);
}

// ---- Writes ------------------------------------------------------------------------

void PanelSide::WriteFromOutside(int32_t pin, uint32_t word, bool to_audio) {
    m_post.Act([&] { Write(pin, word, Writer::Outside, to_audio); });
}

void PanelSide::WriteTextFromOutside(int32_t pin, const std::string& text, bool to_audio) {
    m_post.Act([&] {
        HostPin& p = m_pins.Pin(pin);
        // Compared before StorePanelText replaces the old text. A pin without a text counts as
        // changed even when the new one is empty. An unchanged text reaches neither the router nor
        // the module.
        const bool changed = !p.panel.text || *p.panel.text != text;
        StorePanelText(p, text);
        if (!changed) return;
        if (to_audio && SharedWithAudio(p.info)) m_router.OnPanelToAudio(m_owner, pin, p.value);
        if (IsCreated()) Notify(pin);
    });
}

// Only queues the notice, so the call belongs inside an Act, whose Settle delivers it. Patch does
// this for both ends of a wire.
void PanelSide::PostConnection(int32_t pin, bool connected) {
    if (!IsCreated()) return;
    m_post.Post(PanelNotice{&m_owner, connected ? GO_PIN_CONNECTED : GO_PIN_DISCONNECTED, pin});
}

// Stores the word, spreads it over the panel wires, then reports the writer's own pin last. When
// StorePanelWord answers false, nothing travels and nobody is told. With A wired to B and B to C,
// a module's write to A stores it in A, then B and C each change as from outside, and A follows
// with Writer::Module. to_audio applies to the written pin alone; the others pass true.
bool PanelSide::Write(int32_t pin, uint32_t word, Writer writer, bool to_audio) {
    if (!StorePanelWord(m_pins.Pin(pin), word)) return false;
    // Every pin on the same panel wires takes the value, as a change from
    // outside for its own module.
    for (const PinRef& other : PanelNet(m_owner, pin)) {
        if (StorePanelWord(other.instance->Pin(other.pin), word))
            other.instance->Panel().Changed(other.pin, Writer::Outside, true);
    }
    Changed(pin, writer, to_audio);
    return true;
}

void PanelSide::Changed(int32_t pin, Writer writer, bool to_audio) {
    const HostPin& p = m_pins.Pin(pin);
    if (to_audio && SharedWithAudio(p.info)) {
        const PinValue value = p.value;
        m_router.OnPanelToAudio(m_owner, pin, value);
    }
    // A change from outside is reported whatever the echo mode; the mode below decides only about
    // a module's own writes.
    if (writer == Writer::Outside) {
        if (IsCreated()) Notify(pin);
        return;
    }
    switch (m_echo) {
    case EchoMode::None:
        break;
    case EchoMode::DuringWrite:
        // Inside the module's HG_SET_VALUE; during makeModule the host does
        // not know the record yet, so the report waits for the call's end.
        if (m_record != nullptr) DispatchNow(GO_PIN_CHANGED, pin, 0, nullptr, 0.0f);
        else Notify(pin);
        break;
    case EchoMode::AfterWrite:
        Notify(pin);
        break;
    }
}

// ---- Mail from the audio side --------------------------------------------------------

void PanelSide::DeliverMail() {
    m_post.Act([&] {
        std::deque<Mail> kept;  // messages for a panel that does not exist yet
        // TakeAll empties the box first, so mail posted while this loop runs waits for the next
        // DeliverMail. Values are written even without a panel, since the pin's stored word does
        // not need one; only messages are kept, and PutBack returns them ahead of the newer mail.
        for (Mail& m : m_mail.TakeAll()) {
            if (m.IsMessage() && !IsCreated()) {
                kept.push_back(std::move(m));
                continue;
            }
            if (!m.IsMessage()) {
                Write(m.pin, m.word, Writer::Outside);
            } else {
                // The data pointer is never null, even for a message of no bytes.
                uint8_t none = 0;
                void* data = m.data.empty() ? &none : m.data.data();
                DispatchNow(GO_DSP_MESSAGE, static_cast<int32_t>(m.data.size()), m.id, data,
                            0.0f, &m.data);
            }
            // One at a time, each settled (its notices delivered) before the next.
            m_post.Settle();
        }
        m_mail.PutBack(std::move(kept));
    });
}

}  // namespace vxhost
