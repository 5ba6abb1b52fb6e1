// panel_range_map: maps a float from an input range to an output range on
// the panel side and writes the result to both "Scale_Out" pins:
//
//   Scale_Out = Out_Low + (Out_High - Out_Low) * Input / (In_High - In_Low)
//
// Input is not reduced by In_Low: In_Low enters only through the span, so
// this is the usual two-range map only when In_Low is 0. With all four
// bounds 0 the result is 0; with an empty input range (In_High equal to
// In_Low) it is Out_Low, where the division would give an infinity or NaN.
//
// Every notification recomputes, the module's own outputs included; the
// exchange ends once a write leaves a value unchanged and the host stops
// reporting it.
#include <cstdint>

#include "panel_identity.h"
#include "vx_sdk2/panel_gui.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

enum Pin : int32_t { INPUT, IN_LOW, IN_HIGH, OUT_LOW, OUT_HIGH, SCALE_OUT_IN, SCALE_OUT };

const vx::PinRow<> kPins[] = {
    {{"Input", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"In_Low", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"In_High", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Out_Low", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Out_High", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Scale_Out", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Scale_Out", DR_OUT, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
};

constexpr vx::Identity kIdentity =
    panel::SameNameIdentity("panel_range_map", "panel_range_map : QN-modules");

class Module : public vx::SleepFirstModule<> {
public:
    Module(VXHostCallback host, int32_t host_data) : vx::SleepFirstModule<>(host, host_data, kPins) {}
};

class GuiModule : public vx::PanelGui {
public:
    using PanelGui::PanelGui;

    void Initialise(bool) override { ReadRange(); }

    void OnPinChanged(VXGuiPin&) override {
        ReadRange();
        m_scaled = Map();
        WriteFloat(SCALE_OUT_IN, m_scaled);
        WriteFloat(SCALE_OUT, m_scaled);
    }

private:
    void ReadRange() {
        m_input_value = ReadFloat(INPUT);
        m_in_low = ReadFloat(IN_LOW);
        m_in_high = ReadFloat(IN_HIGH);
        m_out_low = ReadFloat(OUT_LOW);
        m_out_high = ReadFloat(OUT_HIGH);
    }

    float Map() const {
        if (m_in_low == 0.0f && m_in_high == 0.0f && m_out_low == 0.0f && m_out_high == 0.0f) {
            return 0.0f;
        }
        if (m_in_high == m_in_low) return m_out_low;
        return m_out_low + (m_out_high - m_out_low) * m_input_value / (m_in_high - m_in_low);
    }

    float m_input_value = 0.0f;
    float m_in_low = 0.0f;
    float m_in_high = 0.0f;
    float m_out_low = 0.0f;
    float m_out_high = 0.0f;
    float m_scaled = 0.0f;
};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
