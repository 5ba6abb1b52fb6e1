// One instance's pins as the host keeps them, with the three numberings
// (pin.h): the declared pins, the repeated copies of an IO_REPEATING last
// pin, then the pins a panel side added. A pin's table index is its panel
// index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vx_host/pin.h"

namespace vxhost {

// HG_ADD_PIN adds at most this many pins to one instance.
constexpr int32_t kMaxAddedPanelPins = 4096;

class PinTable {
public:
    // Takes the declared pins (declaration order, infos filled in, numbered
    // here) and gives each its audio-side index, default value and panel
    // state. every_pin: every declared pin gets an audio-side index (modules
    // of revision 2150); otherwise IO_UI_COMMUNICATION pins without
    // IO_ALSO_DSP get none.
    void SetDeclared(std::vector<HostPin> declared, bool every_pin);
    // Replaces the repeated copies of an IO_REPEATING last pin with count
    // new ones (added pins go with them).
    void SetRepeatCount(int32_t count);

    const std::vector<HostPin>& Pins() const { return m_pins; }
    HostPin& Pin(int32_t index) { return m_pins.at(index); }
    const HostPin& Pin(int32_t index) const { return m_pins.at(index); }

    // Table index of the pin called name (first match), or of "#N" (table
    // index N); -1 when there is none.
    int32_t Find(const std::string& name) const;
    int32_t ByAudioIndex(int32_t audio_index) const;  // -1 when none
    int32_t ByPanelIndex(int32_t panel_index) const;  // -1 when none
    // Pins with an audio-side index.
    int32_t AudioCount() const { return static_cast<int32_t>(m_by_audio_index.size()); }
    // Every pin has a panel index.
    int32_t PanelCount() const { return static_cast<int32_t>(m_pins.size()); }
    bool HasAddedPins() const { return m_added > 0; }

    // Appends a panel pin (HG_ADD_PIN). Returns its panel index, or -1 for
    // a data type a panel pin cannot have (audio, MIDI, unknown) or past
    // kMaxAddedPanelPins.
    int32_t AddPanelPin(int32_t datatype, int32_t direction, const std::string& name);

    // For the output "DSP 2 GUI - Out": the table index of the panel input
    // "DSP 2 GUI - In" that takes its value; -1 for any other pin.
    int32_t CoupledPanelInput(int32_t pin) const {
        return pin == m_dsp_out && pin >= 0 ? m_dsp_in : -1;
    }

private:
    void Index();

    std::vector<HostPin> m_pins;
    int32_t m_declared = 0;  // the declared pins head the table
    int32_t m_repeat_count = 0;
    int32_t m_added = 0;
    std::vector<int32_t> m_by_audio_index;
    int32_t m_dsp_out = -1;
    int32_t m_dsp_in = -1;
};

}  // namespace vxhost
