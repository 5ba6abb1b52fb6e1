// panel_clamp: limits a float between Min and Max on the panel side, in
// whichever direction the value last moved. A change of Input writes the
// clamped Input to Output; a change of Output from outside writes the
// clamped Output back to Input; a change of Max or Min re-clamps in the
// direction of the value that moved last.
//
// Max is tested before Min, so with Max below Min a value above Max gives
// Max and any other value below Min gives Min; a NaN passes unchanged.
#include <cstdint>

#include "panel_identity.h"
#include "vx_sdk2/panel_gui.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

enum Pin : int32_t { INPUT, MAX, MIN, OUTPUT };

const vx::PinRow<> kPins[] = {
    {{"Input", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Max", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Min", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Output", DR_OUT, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
};

constexpr vx::Identity kIdentity = panel::SameNameIdentity(
    "QN_GUI-F-Limit",
    "QN_GUI-F-Limit v1.0 : QN-modules\n\n-Limit float values\n\n-Bidirectional.");

// Which of Input and Output changed last.
enum Source : int16_t { FROM_INPUT = 1, FROM_OUTPUT = 2 };

class Module : public vx::SleepFirstModule<> {
public:
    Module(VXHostCallback host, int32_t host_data) : vx::SleepFirstModule<>(host, host_data, kPins) {}
};

class GuiModule : public vx::FlagGuardedGui {
public:
    GuiModule(VXHostCallback host, int32_t host_data) : FlagGuardedGui(host, host_data) {
        m_input_value = ReadFloat(INPUT);
        m_max_value = ReadFloat(MAX);
        m_min_value = ReadFloat(MIN);
    }

    void Initialise(bool restored) override {
        if (restored) return;
        // The defaults are kept here as well as written, so that they hold
        // whether or not the host reports the writes back.
        m_max_value = 1.0f;
        WriteAndRemember(MAX, m_max_value);
        m_min_value = 0.0f;
        WriteAndRemember(MIN, m_min_value);
    }

    void OnPinChanged(VXGuiPin& pin) override {
        vx::UpdatingScope updating(m_updating);
        if (!updating.Entered()) return;

        const int32_t index = pin.GetIndex();
        if (index >= INPUT && index <= OUTPUT) {
            float value;
            if (!ReadChange(pin, value)) return;
            switch (index) {
            case INPUT:
                m_input_value = value;
                m_source = FROM_INPUT;
                break;
            case MAX: m_max_value = value; break;
            case MIN: m_min_value = value; break;
            case OUTPUT:
                m_output_value = value;
                m_source = FROM_OUTPUT;
                break;
            }
        }

        if (m_source == FROM_INPUT) {
            m_output_value = Clamp(m_input_value);
            WriteAndRemember(OUTPUT, m_output_value);
        } else if (m_source == FROM_OUTPUT) {
            m_input_value = Clamp(m_output_value);
            WriteAndRemember(INPUT, m_input_value);
        }
    }

private:
    float Clamp(float v) const {
        if (v > m_max_value) return m_max_value;
        if (v < m_min_value) return m_min_value;
        return v;
    }

    float m_input_value = 0.0f;
    float m_output_value = 0.0f;
    float m_min_value = 0.0f;
    float m_max_value = 0.0f;
    int16_t m_source = FROM_INPUT;
};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
