// One instance of a module in a host: its library and identity, the host's
// pin table (shared by both sides of the module), its audio side and its
// panel side. The callback entry dispatches the requests of both sides here
// (OnAudioRequest, OnPanelRequest).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vx_host/audio_side.h"
#include "vx_host/callback.h"
#include "vx_host/config.h"
#include "vx_host/library.h"
#include "vx_host/panel_side.h"
#include "vx_host/pin.h"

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
    // The host_data word both sides were given.
    int32_t Handle() const { return m_handle; }

    // ---- Pins -----------------------------------------------------------
    const std::vector<HostPin>& Pins() const { return m_pins; }
    HostPin& Pin(int32_t table_index) { return m_pins.at(table_index); }
    const HostPin& Pin(int32_t table_index) const { return m_pins.at(table_index); }
    // Table index of the pin called name (first match), or of "#N" (table
    // index N); -1 when there is none.
    int32_t FindPin(const std::string& name) const;
    int32_t PinByAudioIndex(int32_t audio_index) const;  // -1 when none
    int32_t PinByPanelIndex(int32_t panel_index) const;
    // Number of pins with an audio-side index (what HM_PIN_COUNT answers
    // unless overridden).
    int32_t AudioPinCount() const;
    // Changes how often an IO_REPEATING last pin repeats; before open only
    // (and before the panel side exists).
    void SetRepeatCount(int32_t count);
    int32_t RepeatCount() const { return m_repeat_count; }

    // ---- Panel pins -------------------------------------------------------
    // Every pin has a panel index: HG_PIN_COUNT's answer.
    int32_t PanelPinCount() const { return static_cast<int32_t>(m_pins.size()); }
    // Appends a panel pin (HG_ADD_PIN; also how a restored instance gets the
    // pins its panel side added before). Returns its panel index, or -1 for
    // a data type a panel pin cannot have (audio, MIDI, unknown) or past
    // kMaxAddedPanelPins.
    int32_t AddPanelPin(int32_t datatype, int32_t direction, const std::string& name);
    // For the output "DSP 2 GUI - Out": the table index of the panel input
    // "DSP 2 GUI - In" that takes its value; -1 for any other pin.
    int32_t CoupledPanelInput(int32_t pin) const {
        return pin == m_dsp_out && pin >= 0 ? m_dsp_in : -1;
    }

    // ---- Callback target ------------------------------------------------
    int32_t OnAudioRequest(VXModuleRecord* record, int32_t opcode, int32_t index, int32_t value,
                           void* ptr, float opt) override;
    int32_t OnPanelRequest(VXGuiRecord* record, int32_t opcode, int32_t index, int32_t value,
                           void* ptr, float opt) override;

private:
    // Reads the declarations (MO_GET_PIN_PROPERTIES) into the declared pins
    // of the table, with their audio-side indices and default values.
    void QueryDeclarations();
    // Replaces the copies of an IO_REPEATING last pin (m_repeat_count of
    // them) after the declared pins, which keep their state.
    void BuildRepeatedTail();

    int32_t m_id;
    std::string m_name;
    std::shared_ptr<Library> m_library;
    int32_t m_handle = 0;
    int32_t m_repeat_count = 0;
    int32_t m_declared = 0;  // the declared pins head the table
    std::vector<HostPin> m_pins;
    std::vector<int32_t> m_by_audio_index;
    int32_t m_dsp_out = -1;
    int32_t m_dsp_in = -1;
    AudioSide m_audio;
    PanelSide m_panel;
};

// HG_ADD_PIN adds at most this many pins to one instance.
constexpr int32_t kMaxAddedPanelPins = 4096;

}  // namespace vxhost
