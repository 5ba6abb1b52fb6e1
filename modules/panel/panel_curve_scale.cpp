// panel_curve_scale: maps between a linear and an exponential scale over the
// range [Min, Max] on the panel side (the map is in curve_scale_math.h). A
// change of "In Linear" writes "Out Exp", a change of "Out Linear" writes
// "In Exp", and the inverse map takes "Out Exp" to "In Linear" and "In Exp"
// to "Out Linear". Base, Multiply, Add, Min and Max take effect at the next
// conversion; with a refused Base or Multiply nothing is written.
//
// There is no echo guard: the report of a written target converts back into
// its source, and the exchange ends once a write leaves a value unchanged.
#include <cstdint>

#include "curve_scale_math.h"
#include "panel_identity.h"
#include "vx_sdk2/panel_gui.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

enum Pin : int32_t { IN_LINEAR, OUT_EXP, BASE, MULTIPLY, ADD, MIN, MAX, IN_EXP, OUT_LINEAR };

// The pins' variables; nothing on the audio side reads them.
struct Variables {
    float add;
    float multiply;
    float base;
    float in_linear;
    float in_exp;
    float out_exp;
    float out_linear;
    float min;
    float max;
};

constexpr int32_t kShared = IO_UI_COMMUNICATION | IO_ALSO_DSP;  // 0x8400
constexpr int32_t kSharedExtra = kShared | 0x20000;              // 0x28400

const vx::PinRow<Variables> kPins[] = {
    {{"In Linear", DR_IN, DT_FLOAT32, "", nullptr, kShared}, &Variables::in_linear},
    {{"Out Exp", DR_OUT, DT_FLOAT32, "", nullptr, kShared}, &Variables::out_exp},
    {{"Base", DR_SETTING, DT_FLOAT32, "10", nullptr, kShared}, &Variables::base},
    {{"Multiply", DR_SETTING, DT_FLOAT32, "1", nullptr, kSharedExtra}, &Variables::multiply},
    {{"Add", DR_SETTING, DT_FLOAT32, "0", nullptr, kSharedExtra}, &Variables::add},
    {{"Min", DR_SETTING, DT_FLOAT32, "0", nullptr, kSharedExtra}, &Variables::min},
    {{"Max", DR_SETTING, DT_FLOAT32, "10", nullptr, kSharedExtra}, &Variables::max},
    {{"In Exp", DR_IN, DT_FLOAT32, "", nullptr, kSharedExtra}, &Variables::in_exp},
    {{"Out Linear", DR_OUT, DT_FLOAT32, "", nullptr, kSharedExtra}, &Variables::out_linear},
};

constexpr vx::Identity kIdentity = panel::SameNameIdentity("JY RadOzodad", "v 0.2");

class Module : public vx::SleepFirstModule<Variables> {
public:
    Module(VXHostCallback host, int32_t host_data)
        : vx::SleepFirstModule<Variables>(host, host_data, kPins) {}
};

class GuiModule : public vx::PanelGui {
public:
    using PanelGui::PanelGui;

    void OnPinChanged(VXGuiPin& pin) override {
        switch (pin.GetIndex()) {
        case IN_LINEAR: Convert(IN_LINEAR, OUT_EXP, true); break;
        case OUT_LINEAR: Convert(OUT_LINEAR, IN_EXP, true); break;
        case OUT_EXP: Convert(OUT_EXP, IN_LINEAR, false); break;
        case IN_EXP: Convert(IN_EXP, OUT_LINEAR, false); break;
        }
    }

private:
    // Reads the settings and the changed pin, maps its value towards the
    // exponential scale (or back) and writes the one target pin.
    void Convert(int32_t source, int32_t target, bool to_exponential) {
        m_base = ReadFloat(BASE);
        m_multiply = ReadFloat(MULTIPLY);
        if (!panel::CurveSettingsAccepted(m_base, m_multiply)) return;
        const float hi = ReadFloat(MAX);
        const float lo = ReadFloat(MIN);
        m_add = ReadFloat(ADD);
        m_clamped = static_cast<float>(panel::ClampToCurveRange(ReadFloat(source), lo, hi));

        const panel::CurveSettings settings = {m_base, m_multiply, m_add, lo, hi};
        const float result = to_exponential ? panel::CurveExponential(settings, m_clamped)
                                            : panel::CurveLinear(settings, m_clamped);
        WriteFloat(target, result);
    }

    float m_add = 0.0f;
    float m_multiply = 0.0f;
    float m_base = 0.0f;
    float m_clamped = 0.0f;
};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
