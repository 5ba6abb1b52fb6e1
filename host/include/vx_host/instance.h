// One instance of a module in a host: its library and identity, and what it
// owns: the pin table both sides of the module share, the sample clock, the
// mail from its audio side to its panel side, the audio side and the panel
// side, and the answers to each side's requests. The callback entry
// dispatches the requests of both sides here (OnAudioRequest,
// OnPanelRequest).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vx_host/audio_requests.h"
#include "vx_host/audio_side.h"
#include "vx_host/callback.h"
#include "vx_host/config.h"
#include "vx_host/instance_clock.h"
#include "vx_host/library.h"
#include "vx_host/panel_mail.h"
#include "vx_host/panel_requests.h"
#include "vx_host/panel_side.h"
#include "vx_host/pin.h"
#include "vx_host/pin_table.h"
#include "vx_host/router.h"

namespace vxhost {

class Instance : public CallbackTarget {
public:
    // Creates the audio side (makeModule type 1), sends the sample rate and
    // block size, and queries the pin declarations. Throws HostError.
    Instance(int32_t id, std::string name, std::shared_ptr<Library> library,
             const HostConfig& config, Transcript& transcript, PanelPost& post, Router& router,
             const InstanceOptions& options);
    // Closes the module's panel side (GO_CLOSE) and audio side (MO_CLOSE)
    // if they are still there.
    ~Instance() override;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    int32_t Id() const { return m_id; }
    const std::string& Name() const { return m_name; }
    const Library& GetLibrary() const { return *m_library; }
    const ModuleIdentity& Identity() const { return m_library->Identity(); }
    // Whether audio-side indices follow revision 2150 (every declared pin).
    bool IsRevision2150() const;

    AudioSide& Audio() { return m_audio; }
    const AudioSide& Audio() const { return m_audio; }
    // Created on demand (PanelSide::Create); until then the pin values are
    // the host's alone.
    PanelSide& Panel() { return m_panel; }
    const PanelSide& Panel() const { return m_panel; }
    // What the audio side sent the panel side and it has not taken yet.
    PanelMail& Mail() { return m_mail; }
    // The host_data word both sides were given.
    int32_t Handle() const { return m_handle; }

    // ---- Pins (pin_table.h) -----------------------------------------------
    const std::vector<HostPin>& Pins() const { return m_pins.Pins(); }
    HostPin& Pin(int32_t table_index) { return m_pins.Pin(table_index); }
    const HostPin& Pin(int32_t table_index) const { return m_pins.Pin(table_index); }
    int32_t FindPin(const std::string& name) const { return m_pins.Find(name); }
    int32_t PinByAudioIndex(int32_t audio_index) const { return m_pins.ByAudioIndex(audio_index); }
    int32_t PinByPanelIndex(int32_t panel_index) const { return m_pins.ByPanelIndex(panel_index); }
    int32_t AudioPinCount() const { return m_pins.AudioCount(); }
    int32_t PanelPinCount() const { return m_pins.PanelCount(); }
    int32_t AddPanelPin(int32_t datatype, int32_t direction, const std::string& name) {
        return m_pins.AddPanelPin(datatype, direction, name);
    }
    int32_t CoupledPanelInput(int32_t pin) const { return m_pins.CoupledPanelInput(pin); }
    // Changes how often an IO_REPEATING last pin repeats; before open only
    // (and before the panel side exists).
    void SetRepeatCount(int32_t count);

    // ---- Callback target ------------------------------------------------
    int32_t OnAudioRequest(VXModuleRecord* record, int32_t opcode, int32_t index, int32_t value,
                           void* ptr, float opt) override;
    int32_t OnPanelRequest(VXGuiRecord* record, int32_t opcode, int32_t index, int32_t value,
                           void* ptr, float opt) override;

private:
    // The declarations (MO_GET_PIN_PROPERTIES, from 0 until the module
    // answers false), texts read bounded.
    std::vector<HostPin> QueryDeclarations();

    int32_t m_id;
    std::string m_name;
    std::shared_ptr<Library> m_library;
    int32_t m_handle = 0;
    PinTable m_pins;
    InstanceClock m_clock;
    PanelMail m_mail;
    AudioSide m_audio;
    PanelSide m_panel;
    AudioRequests m_audio_requests;
    PanelRequests m_panel_requests;
};

}  // namespace vxhost
