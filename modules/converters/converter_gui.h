// The panel side shared by the converters: typed access to panel pins by
// panel index, list texts read in the system code page, and, for the two
// converters that choose from a list, the list itself.
#pragma once

#include <cstdint>
#include <string>

#include "choice_list.h"
#include "choice_rounding.h"
#include "vx_sdk2/panel_gui.h"

namespace converters {

class ConverterGui : public vx::PanelGui {
public:
    using vx::PanelGui::PanelGui;

    // Capacity of the two list-text buffers: UTF-16 units as read, bytes
    // once converted (terminator included in both).
    static constexpr int32_t kListTextCapacity = 1000;

protected:
    int32_t GetPinInt(int32_t p) { return ReadInt(p); }
    void SetPinInt(int32_t p, int32_t v) { WriteInt(p, v); }
    float GetPinFloat(int32_t p) { return ReadFloat(p); }
    void SetPinFloat(int32_t p, float f) { WriteFloat(p, f); }
    bool GetPinBool(int32_t p) { return GetPinInt(p) != 0; }
    void SetPinBool(int32_t p, uint8_t b) { SetPinInt(p, b == 1 ? 1 : 0); }
    std::string GetPinText(int32_t p) { return GetPin(p)->GetText(); }
    void SetPinText(int32_t p, const std::string& s) { GetPin(p)->SetText(s); }
    // The pin's list text in the system code page. A text longer than the
    // buffers hold is cut after its last whole item.
    std::string GetPinListText(int32_t p);
    void SetPinListText(int32_t p, const std::string& s);
};

// The panel pins of a converter that chooses from a list: the list pin and
// the settings of the choice.
struct ChoicePins {
    int32_t list;
    int32_t rounding;   // "Rounding Mode"
    int32_t choose_by;  // "Choose by "
    int32_t check;      // "Check For Valid Choice"
    int32_t update;     // "Update"
};

class ChoiceGui : public ConverterGui {
public:
    ChoiceGui(VXHostCallback host, int32_t host_data, const ChoicePins& pins)
        : ConverterGui(host, host_data), m_pins(pins) {}

protected:
    void ResetList() { m_list.Reset(); }
    // Reads the list text of panel pin p and rebuilds the list from it.
    void FetchList(int32_t p) { m_list.Parse(GetPinListText(p)); }
    // Reads the four settings (a failed read of "Update" counts as false),
    // then the list.
    void ReadSettings();
    // Takes the new value of a changed setting; false for any other pin.
    bool ReadSetting(int32_t pin);
    // The choice for f by the current settings (fallback: see ChoiceFromFloat).
    int32_t Choose(float f, int32_t fallback) const;

    ChoicePins m_pins;
    ChoiceList m_list;
    int16_t m_chooseBy = BY_VALUE;
    bool m_checkValid = true;
    double m_roundingBias = RoundingBias(TRUNCATE);
    bool m_update = false;
};

}  // namespace converters
