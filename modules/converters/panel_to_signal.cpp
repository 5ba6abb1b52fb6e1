// panel_to_signal: carries a panel float to the audio side. The panel side
// copies its input "Float" into the private pin "GUI 2 DSP"; the host hands
// that to the audio side as a pin update, and the audio side copies it to
// its output "Float" and reports it changed. The audio side otherwise sleeps.
#include <cstdint>

#include "converter_gui.h"
#include "vx_sdk2/sleeping_module.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { GUI_TO_DSP, FLOAT_IN, FLOAT_OUT };
// Audio-side indexes: the panel input "Float" has none.
enum AudioPin : int32_t { A_GUI_TO_DSP, A_FLOAT_OUT };

struct Variables {
    float guiToDsp;
    float floatIn;  // panel side only
    float floatOut;
};

// Bit 0x20000 of the flags is passed to the host as it is.
constexpr int32_t kHostBit = 0x20000;

const vx::PinRow<Variables> kPins[] = {
    {{"GUI 2 DSP", DR_IN, DT_FLOAT32, nullptr, nullptr,
      kHostBit | IO_ALSO_DSP | IO_UI_COMMUNICATION | IO_PRIVATE},
     &Variables::guiToDsp},
    {{"Float", DR_IN, DT_FLOAT32, nullptr, nullptr, kHostBit | IO_UI_COMMUNICATION},
     &Variables::floatIn},
    {{"Float", DR_OUT, DT_FLOAT32, nullptr, nullptr, kHostBit}, &Variables::floatOut},
};

class Module : public vx::SleepFirstModule<Variables> {
public:
    Module(VXHostCallback host, int32_t host_data)
        : vx::SleepFirstModule<Variables>(host, host_data, kPins) {}

    void OnPinStatusChange(VXPin* pin) override {
        if (pin == nullptr || pin != GetPin(A_GUI_TO_DSP)) return;
        m_variables.floatOut = m_variables.guiToDsp;
        if (VXPin* out = GetPin(A_FLOAT_OUT)) out->TransmitStatus(SampleClock(), ST_CHANGED);
    }
};

class GuiModule : public converters::ConverterGui {
public:
    using ConverterGui::ConverterGui;

    void Initialise(bool restored) override {
        VXGUI_base::Initialise(restored);
        if (!restored) {
            m_busy = true;
            SetPinFloat(GUI_TO_DSP, 0.0f);
            SetPinFloat(FLOAT_IN, 0.0f);
            SetPinFloat(FLOAT_OUT, 0.0f);
        }
        m_busy = false;
    }

    void OnPinChanged(VXGuiPin& pin) override {
        vx::UpdatingScope busy(m_busy);
        if (!busy.Entered()) return;
        if (pin.GetIndex() == FLOAT_IN) SetPinFloat(GUI_TO_DSP, GetPinFloat(FLOAT_IN));
    }

    // Losing the input's wire sends 0.0 through to the audio output.
    void OnPinDisconnected(int32_t index) override {
        if (index != FLOAT_IN) return;
        m_busy = true;
        SetPinFloat(GUI_TO_DSP, 0.0f);
        SetPinFloat(FLOAT_IN, 0.0f);
        m_busy = false;
    }

private:
    bool m_busy = true;  // until Initialise has run
};

const vx::Identity kIdentity = {"PZT VarOzezo2Zovir", "PZT VarOzezo2Zovir",
                                "PZT GuiFloat To Float - v1.1.0\n\nTransmits incoming gui "
                                "floats to dsp pins.",
                                2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
