// panel_pitch_volts: converts between a frequency in Hz and a pitch voltage
// on the panel side, both ways: 1 volt per octave with 440 Hz at 5 volts, or
// 1 volt per kHz ("Freq Scale"). A change of either Hz pin writes both Volts
// pins and copies the value to the other Hz pin; a change of either Volts pin
// does the reverse. A change of the scale keeps the voltage and moves the
// frequency. The audio side declares no pins; a new instance adds them here.
#include <cstdint>

#include "panel_identity.h"
#include "two_way_volts_gui.h"
#include "volt_scales.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

// Hz in and out and Volts in and out are the converter pins 0 to 3.
constexpr int32_t FREQ_SCALE = 4;

const vx::AddedPin kPins[] = {
    {DT_FLOAT32, DR_IN, "Hz"},
    {DT_FLOAT32, DR_OUT, "Hz"},
    {DT_FLOAT32, DR_IN, "Volts"},
    {DT_FLOAT32, DR_OUT, "Volts"},
    {DT_CHOICE, DR_IN, "Freq Scale"},
};
const char kScaleList[] = "1 Volt/Oct,1 Volt/kHz";
enum Scale : int32_t { VOLT_PER_OCTAVE = 0, VOLT_PER_KHZ = 1 };

const panel::MwIdentity kIdentity = {"MW_ViViVozuv2", "1.0", "MW_ViViVozuv2 module v1.0.1",
                                     nullptr, panel::kPanelSdkVersion};

class Module : public vx::PinsFirstModule<> {
public:
    using vx::PinsFirstModule<>::PinsFirstModule;
};

class GuiModule : public panel::TwoWayVoltsGui {
public:
    using TwoWayVoltsGui::TwoWayVoltsGui;

    void Initialise(bool restored) override {
        InitialiseValue(restored, kPins);
        // The stored voltage too, so that a scale change before any change
        // of a Volts pin converts the restored voltage, not 0 V.
        m_volts = ReadFloat(VOLTS_IN);
        if (m_volts == 0.0f) m_volts = ReadFloat(VOLTS_OUT);
        SetListText(FREQ_SCALE, kScaleList);
        m_scale_mode = ReadInt(FREQ_SCALE);
    }

    void OnPinChanged(VXGuiPin& pin) override {
        const int32_t index = pin.GetIndex();
        if (index != FREQ_SCALE) {
            OnConverterPinChanged(index);
            return;
        }
        m_scale_mode = ReadInt(FREQ_SCALE);
        VoltsToValue();
    }

private:
    // A scale outside the list converts nothing: the other side keeps its value.
    float ToVolts(float hz) override {
        if (m_scale_mode == VOLT_PER_OCTAVE) return panel::HzToVoltsPerOctave(hz);
        if (m_scale_mode == VOLT_PER_KHZ) return panel::HzToVoltsPerKhz(hz);
        return m_volts;
    }

    float FromVolts(float volts) override {
        if (m_scale_mode == VOLT_PER_OCTAVE) return panel::VoltsPerOctaveToHz(volts);
        if (m_scale_mode == VOLT_PER_KHZ) return panel::VoltsPerKhzToHz(volts);
        return m_value;
    }

    int32_t m_scale_mode = 0;
};

}  // namespace

VX_EXPORT_MODULE_WITH(panel::FillMwProperties(kIdentity, index, properties), Module, GuiModule)
