// The panel side of a converter between a value and a voltage, both ways.
// Pins 0 and 1 are the value's input and output, pins 2 and 3 the voltage's;
// a change of either value pin writes both Volts pins and copies the value to
// the other value pin, a change of either Volts pin does the reverse. The
// conversions are the deriving module's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vx_sdk2/panel_gui.h"

namespace panel {

class TwoWayVoltsGui : public vx::BusyGuardedGui {
public:
    using vx::BusyGuardedGui::BusyGuardedGui;

protected:
    enum ConverterPin : int32_t { VALUE_IN, VALUE_OUT, VOLTS_IN, VOLTS_OUT };

    virtual float ToVolts(float value) = 0;
    virtual float FromVolts(float volts) = 0;

    // A new instance adds the pins and starts at a value of 0; the value is
    // then taken from the input, or from the output where the input is 0.
    template <std::size_t N>
    void InitialiseValue(bool restored, const vx::AddedPin (&pins)[N]) {
        if (!restored) {
            AddPanelPins(pins);
            WriteFloat(VALUE_IN, 0.0f);
        }
        m_value = ReadFloat(VALUE_IN);
        if (m_value == 0.0f) m_value = ReadFloat(VALUE_OUT);
    }

    // Converts after a change of one of the four converter pins; other
    // indexes are left to the caller.
    void OnConverterPinChanged(int32_t index) {
        switch (index) {
        case VALUE_IN:
        case VALUE_OUT:
            if (!ReadIfChanged(index, m_value)) return;
            ValueToVolts();
            WritePinGuarded(index == VALUE_IN ? VALUE_OUT : VALUE_IN, m_value);
            break;
        case VOLTS_IN:
        case VOLTS_OUT:
            if (!ReadIfChanged(index, m_volts)) return;
            VoltsToValue();
            WritePinGuarded(index == VOLTS_IN ? VOLTS_OUT : VOLTS_IN, m_volts);
            break;
        }
    }

    void ValueToVolts() {
        vx::BusyScope busy(m_busy);
        if (!busy.Entered()) return;
        m_volts = ToVolts(m_value);
        WriteFloat(VOLTS_IN, m_volts);
        WriteFloat(VOLTS_OUT, m_volts);
    }

    void VoltsToValue() {
        vx::BusyScope busy(m_busy);
        if (!busy.Entered()) return;
        m_value = FromVolts(m_volts);
        WriteFloat(VALUE_IN, m_value);
        WriteFloat(VALUE_OUT, m_value);
    }

    float m_value = 0.0f;
    float m_volts = 0.0f;
};

}  // namespace panel
