// panel_time_volts: converts between a time in milliseconds and a voltage on
// a logarithmic scale on the panel side, both ways: 1000 ms is 6.666666 V and
// each halving of the time one volt less; a time of 0 or below is -10 V. A
// change of either "Time (ms)" pin writes both Volts pins and copies the value
// to the other time pin; a change of either Volts pin does the reverse. The
// audio side declares no pins; a new instance adds them here.
#include <cstdint>

#include "panel_audio.h"
#include "panel_gui.h"
#include "panel_identity.h"
#include "volt_scales.h"

namespace {

enum Pin : int32_t { MS_IN, MS_OUT, VOLTS_IN, VOLTS_OUT };

const panel::AddedPin kPins[] = {
    {DT_FLOAT32, DR_IN, "Time (ms)"},
    {DT_FLOAT32, DR_OUT, "Time (ms)"},
    {DT_FLOAT32, DR_IN, "Volts"},
    {DT_FLOAT32, DR_OUT, "Volts"},
};

const panel::MwIdentity kIdentity = {"MW_veDuVarod2", "1.0", "MW_veDuVarod2 module v1.0.1",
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
            WriteFloat(MS_IN, 0.0f);
        }
        m_ms = ReadFloat(MS_IN);
        if (m_ms == 0.0f) m_ms = ReadFloat(MS_OUT);
    }

    void OnPinChanged(VXGuiPin& pin) override {
        const int32_t index = pin.GetIndex();
        switch (index) {
        case MS_IN:
        case MS_OUT:
            if (!ReadIfChanged(index, m_ms)) return;
            MsToVolts();
            WritePinGuarded(index == MS_IN ? MS_OUT : MS_IN, m_ms);
            break;
        case VOLTS_IN:
        case VOLTS_OUT:
            if (!ReadIfChanged(index, m_volts)) return;
            VoltsToMs();
            WritePinGuarded(index == VOLTS_IN ? VOLTS_OUT : VOLTS_IN, m_volts);
            break;
        }
    }

private:
    void MsToVolts() {
        panel::BusyScope busy(m_busy);
        if (!busy.Entered()) return;
        m_volts = panel::MsToVolts(m_ms);
        WriteFloat(VOLTS_IN, m_volts);
        WriteFloat(VOLTS_OUT, m_volts);
    }

    void VoltsToMs() {
        panel::BusyScope busy(m_busy);
        if (!busy.Entered()) return;
        m_ms = panel::VoltsToMs(m_volts);
        WriteFloat(MS_IN, m_ms);
        WriteFloat(MS_OUT, m_ms);
    }

    float m_ms = 0.0f;
    float m_volts = 0.0f;
};

}  // namespace

VX_EXPORT_MODULE_WITH(panel::FillMwProperties(kIdentity, index, properties), Module, GuiModule)
