// signal_to_panel: carries an audio-side float to the panel. The audio side
// copies its input "Float" to the private output "DSP 2 GUI - Out" and
// reports it changed; the host hands that to the panel side as "DSP 2 GUI -
// In", and the panel copies it to its output "Float". The module is one-way:
// after a connection changes, the next value pushed into the panel output
// from outside is answered by zeroing it.
#include <cstdint>

#include "converter_gui.h"
#include "vx_sdk2/sleeping_module.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { DSP_OUT, DSP_IN, FLOAT_IN, FLOAT_OUT };
// Audio-side indexes: "DSP 2 GUI - In" and the panel output have none.
enum AudioPin : int32_t { A_DSP_OUT, A_FLOAT_IN };

struct Variables {
    float dspOut;
    float dspIn;  // panel side only
    float floatIn;
    float floatOut;  // panel side only
};

// Bit 0x20000 of the flags is passed to the host as it is.
constexpr int32_t kHostBit = 0x20000;

const vx::PinRow<Variables> kPins[] = {
    {{"DSP 2 GUI - Out", DR_OUT, DT_FLOAT32, nullptr, nullptr,
      kHostBit | IO_PATCH_STORE | IO_PRIVATE},
     &Variables::dspOut},
    {{"DSP 2 GUI - In", DR_IN, DT_FLOAT32, nullptr, nullptr,
      kHostBit | IO_PATCH_STORE | IO_UI_COMMUNICATION | IO_PRIVATE},
     &Variables::dspIn},
    {{"Float", DR_IN, DT_FLOAT32, nullptr, nullptr, kHostBit}, &Variables::floatIn},
    {{"Float", DR_OUT, DT_FLOAT32, nullptr, nullptr, kHostBit | IO_UI_COMMUNICATION},
     &Variables::floatOut},
};

class Module : public vx::SleepFirstModule<Variables> {
public:
    Module(VXHostCallback host, int32_t host_data)
        : vx::SleepFirstModule<Variables>(host, host_data, kPins) {}

    void Open() override {
        vx::SleepFirstModule<Variables>::Open();
        m_variables.dspOut = 0.0f;
    }

    void OnPinStatusChange(VXPin* pin) override {
        if (pin == nullptr || pin != GetPin(A_FLOAT_IN)) return;
        m_variables.dspOut = m_variables.floatIn;
        if (VXPin* out = GetPin(A_DSP_OUT)) out->TransmitStatus(SampleClock(), ST_CHANGED);
    }
};

class GuiModule : public converters::ConverterGui {
public:
    using ConverterGui::ConverterGui;

    void Initialise(bool restored) override {
        VXGUI_base::Initialise(restored);
        if (!restored) {
            m_busy = true;
            SetPinFloat(FLOAT_OUT, 0.0f);
            SetPinFloat(DSP_IN, 0.0f);
        }
        m_busy = false;
        m_pending = false;
    }

    void OnPinChanged(VXGuiPin& pin) override {
        if (m_busy) return;
        const int32_t index = pin.GetIndex();
        const float x = GetPinFloat(DSP_IN);
        vx::UpdatingScope busy(m_busy);
        if (index == DSP_IN) {
            m_pending = false;
            SetPinFloat(FLOAT_OUT, x);
        } else if (index == FLOAT_OUT && m_pending) {
            SetPinFloat(FLOAT_OUT, 0.0f);
            SetPinFloat(DSP_IN, 0.0f);
            m_pending = false;
        }
    }

    void OnPinConnected(int32_t) override { m_pending = true; }
    void OnPinDisconnected(int32_t) override { m_pending = true; }

private:
    bool m_busy = true;  // until Initialise has run
    // A connection changed: the next change of the panel output from
    // outside is answered by zeroing it.
    bool m_pending = false;
};

const vx::Identity kIdentity = {"PZT Zuzaz2IraDaruv", "PZT Zuzaz2IraDaruv",
                                "PZT Float To GuiFloat - v1.0.2\n\nTransmits incoming floats to "
                                "gui pins.",
                                2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
