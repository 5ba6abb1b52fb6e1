// panel_constant: writes its "Value" setting to both pins of the two-way
// "Out" on every idle tick of the panel side, changed or not, so a value
// written into either "Out" pin from outside lasts until the next tick.
#include <cstdint>

#include "panel_identity.h"
#include "vx_sdk2/panel_gui.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

enum Pin : int32_t { OUT_IN, OUT, VALUE };

// The pins' variables; nothing on the audio side reads them.
struct Variables {
    float out_in;
    float out;
    float value;
};

constexpr int32_t kFlags = IO_UI_COMMUNICATION | IO_ALSO_DSP | 0x20000;  // 0x28400

const vx::PinRow<Variables> kPins[] = {
    {{"Out", DR_IN, DT_FLOAT32, "0.f", nullptr, kFlags}, &Variables::out_in},
    {{"Out", DR_OUT, DT_FLOAT32, "0.f", nullptr, kFlags}, &Variables::out},
    {{"Value", DR_SETTING, DT_FLOAT32, "0.f", nullptr, kFlags}, &Variables::value},
};

constexpr vx::Identity kIdentity = panel::SameNameIdentity("JY DivorUdiRuraro", "");

class Module : public vx::SleepFirstModule<Variables> {
public:
    Module(VXHostCallback host, int32_t host_data)
        : vx::SleepFirstModule<Variables>(host, host_data, kPins) {}
};

class GuiModule : public vx::PanelGui {
public:
    using PanelGui::PanelGui;
    ~GuiModule() override { SetIdleCalls(false); }

    void Initialise(bool) override {
        m_constant = ReadFloat(VALUE);
        SetIdleCalls(true);
    }

    void OnPinChanged(VXGuiPin& pin) override {
        if (pin.GetIndex() == VALUE) m_constant = ReadFloat(VALUE);
    }

    bool OnIdle() override {
        WriteFloat(OUT_IN, m_constant);
        WriteFloat(OUT, m_constant);
        return true;
    }

private:
    float m_constant = 0.0f;
};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
