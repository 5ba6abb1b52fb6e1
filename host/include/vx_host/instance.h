// One instance of a module in a host: its library and identity, the host's
// pin table (shared by both sides of the module) and its audio side. The
// panel side, when it is added, becomes a second member next to Audio(); the
// callback entry already dispatches panel requests here (OnPanelRequest).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vx_host/audio_side.h"
#include "vx_host/callback.h"
#include "vx_host/config.h"
#include "vx_host/library.h"
#include "vx_host/pin.h"

namespace vxhost {

class Instance : public CallbackTarget {
public:
    // Creates the audio side (makeModule type 1), sends the sample rate and
    // block size, and queries the pin declarations. Throws HostError.
    Instance(int32_t id, std::string name, std::shared_ptr<Library> library,
             const HostConfig& config, Transcript& transcript, Router& router,
             const InstanceOptions& options);
    // Closes the module (MO_CLOSE) if it is still there.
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

    // ---- Pins -----------------------------------------------------------
    const std::vector<HostPin>& Pins() const { return m_pins; }
    HostPin& Pin(int32_t table_index) { return m_pins.at(table_index); }
    const HostPin& Pin(int32_t table_index) const { return m_pins.at(table_index); }
    int32_t DeclaredPinCount() const { return m_declared; }
    // Table index of the pin called name (first match), or of "#N" (table
    // index N); -1 when there is none.
    int32_t FindPin(const std::string& name) const;
    // As FindPin, but throws HostError naming instance and pin.
    int32_t PinIndex(const std::string& name) const;
    int32_t PinByAudioIndex(int32_t audio_index) const;  // -1 when none
    int32_t PinByDeclarationIndex(int32_t declaration_index) const;
    int32_t PinByPanelIndex(int32_t panel_index) const;
    // Number of pins with an audio-side index (what HM_PIN_COUNT answers
    // unless overridden).
    int32_t AudioPinCount() const;
    // Changes how often an IO_REPEATING last pin repeats; before open only.
    void SetRepeatCount(int32_t count);
    int32_t RepeatCount() const { return m_repeat_count; }

    // ---- Callback target ------------------------------------------------
    int32_t OnAudioRequest(VXModuleRecord* record, int32_t opcode, int32_t index, int32_t value,
                           void* ptr, float opt) override;

private:
    void QueryDeclarations();
    void BuildPinTable();

    int32_t m_id;
    std::string m_name;
    std::shared_ptr<Library> m_library;
    int32_t m_handle = 0;
    int32_t m_repeat_count = 0;
    std::vector<PinInfo> m_declarations;
    int32_t m_declared = 0;
    std::vector<HostPin> m_pins;
    std::vector<int32_t> m_by_audio_index;
    AudioSide m_audio;
};

}  // namespace vxhost
