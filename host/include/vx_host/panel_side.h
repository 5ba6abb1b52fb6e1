// The panel side of one instance: the VXGuiRecord that makeModule(0, 2)
// returned, its dispatcher, the echo of the module's own writes, and the
// delivery of what the audio side sends its panel (panel_mail.h). Its
// requests are answered by PanelRequests. The pin values live in the
// instance's pin table (HostPin::panel, pin_store.h); every panel pin opcode
// takes the panel index.
//
// Writes. A change of a panel pin's 4-byte value (bits compared, so a NaN
// written over the same NaN is no change) travels along the pin's panel
// wires to every pin wired to it, whose modules are told with
// GO_PIN_CHANGED; a pin flagged IO_UI_COMMUNICATION and IO_ALSO_DSP passes
// it to the audio side (Router::OnPanelToAudio). A change from outside
// (the host's user, a wire, the audio side) is reported to the module with
// GO_PIN_CHANGED. A change the module makes itself (HG_SET_VALUE) is
// reported back to it as the echo mode says:
//   EchoMode::None         never;
//   EchoMode::DuringWrite  at once, inside HG_SET_VALUE;
//   EchoMode::AfterWrite   queued, delivered when the module's call has
//                          returned to the host (the default).
// A write that leaves the value as it was changes and reports nothing.
// Deliveries are bounded per outside action (panel_post.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vx_host/config.h"
#include "vx_host/instance_clock.h"
#include "vx_host/panel_mail.h"
#include "vx_host/panel_post.h"
#include "vx_host/pin_table.h"
#include "vx_host/router.h"
#include "vx_host/transcript.h"
#include "vx_sdk2/vx_records.h"

namespace vxhost {

// A panel pin the audio side holds too (IO_UI_COMMUNICATION with
// IO_ALSO_DSP): a panel write reaches the audio side as a status event.
bool SharedWithAudio(const PinInfo& info);

class Instance;

enum class EchoMode { None, DuringWrite, AfterWrite };

class PanelSide {
public:
    PanelSide(Instance& owner, Transcript& transcript, PanelPost& post, Router& router,
              PinTable& pins, PanelMail& mail, const InstanceClock& clock);

    // ---- Lifecycle ------------------------------------------------------------
    // makeModule(0, 2, HostCallback(), host_data). Throws HostError when the
    // module has no panel side (null) or answers a record without 'VXPM'.
    void Create();
    // As Create, but false (nothing created) when makeModule answers null.
    bool TryCreate();
    // GO_INITIALISE: index 1 for a restored instance (its pins and values are
    // the host's already), 0 for a new one.
    void Initialise(bool restored);
    void Open(bool restored) {
        Create();
        Initialise(restored);
    }
    // GO_CLOSE (the object deletes itself); nothing when not created.
    void Close();
    bool IsCreated() const { return m_record != nullptr; }
    bool IsClosed() const { return m_closed; }
    VXGuiRecord* Record() const { return m_record; }

    // ---- Raw driving (recorded in the transcript; one outside action) -------
    int32_t Dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
    // GO_DSP_MESSAGE: index = byte count, value = id, ptr = data.
    void SendDspMessage(int32_t id, const void* data, int32_t size);
    // One GO_IDLE; its answer. Sent whether or not the panel asked for idle.
    bool Idle();
    // Asks the panel to draw itself (GO_PAINT) onto a canvas of width x
    // height pixels, cleared to 0, and returns its pixels (0x00BBGGRR, row
    // after row).
    std::vector<uint32_t> Paint(int32_t width, int32_t height);

    // ---- Echo and counters ----------------------------------------------------
    void SetEchoMode(EchoMode mode) { m_echo = mode; }
    // GO_PIN_CHANGED notifications delivered to this panel.
    int64_t PinChangedCount() const { return m_pin_changed; }
    int64_t RedrawCount() const { return m_redraws; }
    // Whether the panel asked for idle ticks (HG_SET_IDLE 1, not yet 0).
    bool IdleRequested() const { return m_idle; }

    // ---- Writes from outside (inside an action of the host) --------------------
    // Stores word on the panel pin (table index); a change is reported to
    // the module and travels as the header says. to_audio false: the caller
    // passes the value to the audio side itself.
    void WriteFromOutside(int32_t pin, uint32_t word, bool to_audio = true);
    // Replaces the pin's text; a different text is reported to the module.
    void WriteTextFromOutside(int32_t pin, const std::string& text, bool to_audio = true);
    // Tells the module that a panel wire on the pin came or went.
    void PostConnection(int32_t pin, bool connected);

    // ---- From the audio side ----------------------------------------------------
    // Whether DeliverMail has anything to deliver now.
    bool HasMail() const { return m_mail.HasDeliverable(IsCreated()); }
    // Delivers the audio side's mail in the order sent, each settled before
    // the next: values are stored on their pins; messages go out as
    // GO_DSP_MESSAGE once the panel exists (until then they stay queued).
    // Called at the top of an action (Host).
    void DeliverMail();

    // Used by PanelPost.
    void Deliver(const PanelNotice& notice);

    // ---- What the module's requests change (PanelRequests) --------------------
    // Whether requests are served: the panel side exists or is being created.
    bool TakesRequests() const { return m_record != nullptr || m_creating; }
    // HG_SET_VALUE: stores word on the pin (table index), echoed as the
    // echo mode says.
    void WriteFromModule(int32_t pin, uint32_t word) { Write(pin, word, Writer::Module); }
    void CountRedraw() { ++m_redraws; }
    void SetIdleRequested(bool idle) { m_idle = idle; }

private:
    enum class Writer { Module, Outside };

    void RequireRecord(const char* what) const;
    int32_t DispatchNow(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt,
                        const std::vector<uint8_t>* payload = nullptr);
    // Stores word on pin; false when it was there already. On a change: the
    // panel wires, the audio side, the report to the module.
    bool Write(int32_t pin, uint32_t word, Writer writer, bool to_audio = true);
    // The pin took a new value: pass it on as the header says.
    void Changed(int32_t pin, Writer writer, bool to_audio);
    void Notify(int32_t pin) { m_post.Post(PanelNotice{&m_owner, GO_PIN_CHANGED, pin}); }

    Instance& m_owner;
    Transcript& m_transcript;
    PanelPost& m_post;
    Router& m_router;
    PinTable& m_pins;
    PanelMail& m_mail;
    const InstanceClock& m_clock;

    VXGuiRecord* m_record = nullptr;
    bool m_creating = false;  // inside makeModule(0, 2)
    bool m_closed = false;
    EchoMode m_echo = EchoMode::AfterWrite;
    bool m_idle = false;
    int64_t m_pin_changed = 0;
    int64_t m_redraws = 0;
};

}  // namespace vxhost
