// panel_pitch_volts: converts between a frequency in Hz and a pitch voltage
// on the panel side, both ways: 1 volt per octave with 440 Hz at 5 volts, or
// 1 volt per kHz ("Freq Scale"). A change of either Hz pin writes both Volts
// pins and copies the value to the other Hz pin; a change of either Volts pin
// does the reverse. A change of the scale keeps the voltage and moves the
// frequency. The audio side declares no pins; a new instance adds them here.
#include <cstdint>

#include "panel_audio.h"
#include "panel_gui.h"
#include "panel_identity.h"
#include "volt_scales.h"

namespace {

enum Pin : int32_t { HZ_IN, HZ_OUT, VOLTS_IN, VOLTS_OUT, FREQ_SCALE };

const panel::AddedPin kPins[] = {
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

class Module : public panel::MwModule<> {
public:
    using panel::MwModule<>::MwModule;
};

class GuiModule : public panel::BusyGuardedGui {
public:
    using BusyGuardedGui::BusyGuardedGui;

    void Initialise(bool restored) override {
        if (!restored) {
            AddPanelPins(kPins);
            WriteFloat(HZ_IN, 0.0f);
        }
        m_hz = ReadFloat(HZ_IN);
        if (m_hz == 0.0f) m_hz = ReadFloat(HZ_OUT);
        // The stored voltage too, so that a scale change before any change
        // of a Volts pin converts the restored voltage, not 0 V.
        m_volts = ReadFloat(VOLTS_IN);
        if (m_volts == 0.0f) m_volts = ReadFloat(VOLTS_OUT);
        SetListText(FREQ_SCALE, kScaleList);
        m_scale_mode = ReadInt(FREQ_SCALE);
    }

    void OnPinChanged(VXGuiPin& pin) override {
        const int32_t index = pin.GetIndex();
        switch (index) {
        case HZ_IN:
        case HZ_OUT:
            if (!ReadIfChanged(index, m_hz)) return;
            HzToVolts();
            WritePinGuarded(index == HZ_IN ? HZ_OUT : HZ_IN, m_hz);
            break;
        case VOLTS_IN:
        case VOLTS_OUT:
            if (!ReadIfChanged(index, m_volts)) return;
            VoltsToHz();
            WritePinGuarded(index == VOLTS_IN ? VOLTS_OUT : VOLTS_IN, m_volts);
            break;
        case FREQ_SCALE:
            m_scale_mode = ReadInt(FREQ_SCALE);
            VoltsToHz();
            break;
        }
    }

private:
    void HzToVolts() {
        panel::BusyScope busy(m_busy);
        if (!busy.Entered()) return;
        if (m_scale_mode == VOLT_PER_OCTAVE) m_volts = panel::HzToVoltsPerOctave(m_hz);
        else if (m_scale_mode == VOLT_PER_KHZ) m_volts = panel::HzToVoltsPerKhz(m_hz);
        WriteFloat(VOLTS_IN, m_volts);
        WriteFloat(VOLTS_OUT, m_volts);
    }

    void VoltsToHz() {
        panel::BusyScope busy(m_busy);
        if (!busy.Entered()) return;
        if (m_scale_mode == VOLT_PER_OCTAVE) m_hz = panel::VoltsPerOctaveToHz(m_volts);
        else if (m_scale_mode == VOLT_PER_KHZ) m_hz = panel::VoltsPerKhzToHz(m_volts);
        WriteFloat(HZ_IN, m_hz);
        WriteFloat(HZ_OUT, m_hz);
    }

    int32_t m_scale_mode = 0;
    float m_hz = 0.0f;
    float m_volts = 0.0f;
};

}  // namespace

VX_EXPORT_MODULE_WITH(panel::FillMwProperties(kIdentity, index, properties), Module, GuiModule)
