/*
 * Reads the converter settings and the list text from the host and turns a float into a list
 * choice with them. ReadSettings loads all settings and fetches the list, ReadSetting refreshes
 * one by its pin, and Choose works on the stored members alone, so it reflects the last read.
 */
#include "converter_gui.h"

#include <algorithm>

#include "vx_sdk2/list_text.h"

namespace converters {

std::string ConverterGui::GetPinListText(int32_t p) {
    // The host answers the capacity the whole text needs (terminator
    // included); ask for no more than the buffer holds.
    const int32_t needed = CallHost(HG_GET_LIST_TEXT, p, 0, nullptr);
    // A size of 1 is the terminator alone, an empty text.
    if (needed <= 1) return std::string();
    std::string text;
    vx::ReadListText(*this, p, std::min(needed, kListTextCapacity), text);
    // A cut text keeps its whole items only.
    if (needed > kListTextCapacity) {
        // The last piece may be incomplete: "a,b,c" cut from "a,b,cd" becomes "a,b". Without a
        // comma nothing is kept.
        const size_t comma = text.rfind(',');
        text.resize(comma == std::string::npos ? 0 : comma);
    }
    return text;
}

void ConverterGui::SetPinListText(int32_t p, const std::string& s) {
    CallHost(HG_SET_LIST_TEXT, p, kListTextCapacity, const_cast<char*>(s.c_str()));
}

void ChoiceGui::ReadSettings() {
    m_chooseBy = static_cast<int16_t>(GetPinInt(m_pins.choose_by));
    m_checkValid = GetPinBool(m_pins.check);
    m_roundingBias = RoundingBias(GetPinInt(m_pins.rounding));
    // Only a failed read of this pin is absorbed, leaving updates off.
    try {
        m_update = GetPinBool(m_pins.update);
    } catch (...) {
        m_update = false;
    }
    FetchList(m_pins.list);
}

bool ChoiceGui::ReadSetting(int32_t pin) {
    if (pin == m_pins.rounding) {
        m_roundingBias = RoundingBias(GetPinInt(pin));
    } else if (pin == m_pins.choose_by) {
        m_chooseBy = static_cast<int16_t>(GetPinInt(pin));
    } else if (pin == m_pins.check) {
        m_checkValid = GetPinBool(pin);
    } else if (pin == m_pins.update) {
        m_update = GetPinBool(pin);
    } else {
        return false;
    }
    return true;
}

int32_t ChoiceGui::Choose(float f, int32_t fallback) const {
    return ChoiceFromFloat(m_list, f, m_chooseBy, m_checkValid, m_roundingBias, fallback);
}

}  // namespace converters
