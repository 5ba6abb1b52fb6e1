// panel_activity_flash: flashes an animation position whenever one of the
// values it watches changes, on the panel side. A change of "Bool", "Float",
// "Int" or "Text" (unless "Mouse Down" is true) sets "Animation Position" to
// 1.0 and starts idle ticks; each tick multiplies it by 0.9 until it is 0.01
// or below, and the tick after that stops the ticks. From 1.0 that is 44
// writes, the last about 0.0096978.
#include <cstdint>

#include "panel_identity.h"
#include "vx_sdk2/panel_gui.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

enum Pin : int32_t { BOOL, FLOAT, INT, TEXT, ANIMATION_POSITION, MOUSE_DOWN };

const vx::PinRow<> kPins[] = {
    {{"Bool", DR_OUT, DT_BOOLEAN, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Float", DR_OUT, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Int", DR_OUT, DT_INT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Text", DR_OUT, DT_STRING, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Animation Position", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Mouse Down", DR_OUT, DT_BOOLEAN, nullptr, nullptr, IO_UI_COMMUNICATION}},
};

constexpr vx::Identity kIdentity =
    panel::SameNameIdentity("panel_activity_flash", "", panel::kPanelSdkVersion, 512);

// Single-precision fade factor and stop level (0.89999998, 0.0099999998).
constexpr float kFade = 0.9f;
constexpr float kStopLevel = 0.01f;

class Module : public vx::SleepFirstModule<> {
public:
    Module(VXHostCallback host, int32_t host_data) : vx::SleepFirstModule<>(host, host_data, kPins) {}
};

class GuiModule : public vx::PanelGui {
public:
    using PanelGui::PanelGui;
    ~GuiModule() override { SetIdleCalls(false); }

    void Initialise(bool) override {
        SetIdleCalls(false);
        m_flash_level = 0.0f;
    }

    void OnPinChanged(VXGuiPin& pin) override {
        const int32_t index = pin.GetIndex();
        if (index == ANIMATION_POSITION || index == MOUSE_DOWN) return;
        if (ReadInt(MOUSE_DOWN) != 0) return;
        WriteFloat(ANIMATION_POSITION, 1.0f);
        m_flash_level = 1.0f;
        SetIdleCalls(true);
    }

    bool OnIdle() override {
        if (m_flash_level > kStopLevel) {
            m_flash_level = m_flash_level * kFade;  // single precision
            WriteFloat(ANIMATION_POSITION, m_flash_level);
        } else {
            SetIdleCalls(false);
        }
        return true;
    }

private:
    float m_flash_level = 0.0f;
};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
