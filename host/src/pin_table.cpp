/*
 * Builds an instance's list of pins and finds pins in it by name, audio index or panel index. The
 * list runs in a fixed order: declared pins, then copies of a repeating last pin, then pins added
 * for the panel. SetDeclared comes first, SetRepeatCount next and AddPanelPin last, since each of
 * the first two discards what the later ones appended. A pin's panel index is its position in the
 * list.
 */
#include "vx_host/pin_table.h"

#include <cstdlib>

#include "vx_host/pin_store.h"
#include "vx_host/values.h"

namespace vxhost {

namespace {

// The pin's default value, and its panel state from it.
void Initialise(HostPin& pin) {
    // The value has to be stored first, because InitPanelState reads it.
    StoreValue(pin, DefaultPinValue(pin.info));
    InitPanelState(pin);
}

}  // namespace

void PinTable::SetDeclared(std::vector<HostPin> declared, bool every_pin) {
    m_pins = std::move(declared);
    m_declared = static_cast<int32_t>(m_pins.size());
    m_repeat_count = 0;
    m_added = 0;
    int32_t audio = 0;
    for (int32_t j = 0; j < m_declared; ++j) {
        PinInfo& info = m_pins[j].info;
        info.declaration_index = j;
        info.panel_index = j;
        const bool ui_only =
            (info.flags & IO_UI_COMMUNICATION) != 0 && (info.flags & IO_ALSO_DSP) == 0;
        // Audio indices skip panel-only pins: with the second of three pins panel-only they run 0,
        // -1, 1, but with every_pin set 0, 1, 2.
        info.audio_index = every_pin || !ui_only ? audio++ : -1;
        Initialise(m_pins[j]);
    }
    // The private pair that carries values from the audio side to the panel.
    m_dsp_out = -1;
    m_dsp_in = -1;
    for (int32_t i = 0; i < m_declared; ++i) {
        const PinInfo& info = m_pins[i].info;
        // The first match wins. Positions of declared pins don't change in SetRepeatCount, so the
        // pair found here stays valid.
        if (info.name == "DSP 2 GUI - Out" && info.IsOutput() && info.HasAudioSide() &&
            m_dsp_out < 0)
            m_dsp_out = i;
        if (info.name == "DSP 2 GUI - In" && info.IsInput() && m_dsp_in < 0) m_dsp_in = i;
    }
    Index();
}

void PinTable::SetRepeatCount(int32_t count) {
    m_pins.resize(m_declared);
    m_added = 0;
    m_repeat_count = count;
    // A repeating last pin repeats on the side(s) it lives on: a panel-only
    // one (such as flags 0x44C) gets panel indices only.
    if (m_declared > 0 && (m_pins[m_declared - 1].info.flags & IO_REPEATING) != 0) {
        // Taken by value, since push_back below may move the pins and leave a reference dangling.
        const PinInfo last = m_pins[m_declared - 1].info;
        int32_t audio = last.audio_index + 1;
        for (int32_t k = 1; k <= m_repeat_count; ++k) {
            HostPin pin;
            pin.info = last;
            pin.info.repeat_number = k;
            // The declared pin counts as the first, so copy 1 of "In" is named "In 2".
            pin.info.name = last.name + " " + std::to_string(k + 1);
            pin.info.variable = nullptr;
            pin.info.audio_index = last.HasAudioSide() ? audio++ : -1;
            pin.info.panel_index = m_declared + k - 1;
            Initialise(pin);
            m_pins.push_back(std::move(pin));
        }
    }
    Index();
}

void PinTable::Index() {
    m_by_audio_index.clear();
    // Audio indices rise along the list without gaps, so the entry at position n is the pin with
    // audio index n.
    for (size_t i = 0; i < m_pins.size(); ++i)
        if (m_pins[i].info.HasAudioSide()) m_by_audio_index.push_back(static_cast<int32_t>(i));
}

int32_t PinTable::Find(const std::string& name) const {
    for (size_t i = 0; i < m_pins.size(); ++i)
        if (m_pins[i].info.name == name) return static_cast<int32_t>(i);
    // Names are tried first, so a pin really called "#2" wins over position 2. Positions count
    // from 0, and trailing characters, as in "#2x", make the lookup fail.
    if (name.size() > 1 && name[0] == '#') {
        char* end = nullptr;
        const long n = std::strtol(name.c_str() + 1, &end, 10);
        if (*end == '\0' && n >= 0 && n < static_cast<long>(m_pins.size()))
            return static_cast<int32_t>(n);
    }
    return -1;
}

int32_t PinTable::ByAudioIndex(int32_t audio_index) const {
    if (audio_index < 0 || audio_index >= AudioCount()) return -1;
    return m_by_audio_index[audio_index];
}

int32_t PinTable::ByPanelIndex(int32_t panel_index) const {
    return panel_index >= 0 && panel_index < PanelCount() ? panel_index : -1;
}

int32_t PinTable::AddPanelPin(int32_t datatype, int32_t direction, const std::string& name) {
    switch (datatype) {
    case DT_CHOICE:
    case DT_STRING:
    case DT_BOOLEAN:
    case DT_FLOAT32:
    case DT_INT32:
        break;
    default:
        return -1;
    }
    if (m_added >= kMaxAddedPanelPins) return -1;
    HostPin pin;
    pin.info.added = true;
    pin.info.panel_index = PanelCount();
    pin.info.name = name;
    pin.info.direction = direction;
    pin.info.datatype = datatype;
    // The panel state comes from the freshly constructed value, not from DefaultPinValue. The
    // audio index table is left as it is.
    InitPanelState(pin);
    m_pins.push_back(std::move(pin));
    ++m_added;
    return m_pins.back().info.panel_index;
}

}  // namespace vxhost
