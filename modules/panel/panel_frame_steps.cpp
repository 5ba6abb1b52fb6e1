// panel_frame_steps: quantises an animation position (0 to 1) to "Steps"
// evenly spaced values on the panel side, or passes it through while
// "Enabled" is 0. A change of "AnimOut" is copied back to "Animation
// Position"; a new Steps or Enabled takes effect at the next change of the
// position.
#include <cstdint>

#include "panel_identity.h"
#include "vx_sdk2/float_to_int.h"
#include "vx_sdk2/panel_gui.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

enum Pin : int32_t { ANIMATION_POSITION, ANIM_OUT, STEPS, ENABLED };

const vx::PinRow<> kPins[] = {
    {{"Animation Position", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"AnimOut", DR_OUT, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Steps", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Enabled", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_PATCH_STORE | IO_UI_COMMUNICATION}},
};

constexpr vx::Identity kIdentity = panel::SameNameIdentity("wk:VedAvivadod2", "");

class Module : public vx::SleepFirstModule<> {
public:
    Module(VXHostCallback host, int32_t host_data) : vx::SleepFirstModule<>(host, host_data, kPins) {}
};

// The position moved to the nearest of 0, 1/n, ..., 1 for n = steps - 1
// (halves to the even multiple). Each step is rounded to single precision.
// Where there is no such step (one step or fewer spans of 0, a NaN, a
// product beyond the 32-bit integers), the position is left unchanged.
float Quantise(float position, float steps) {
    const float n = steps - 1.0f;
    const float q = n * position;
    if (n == 0.0f || !vx::FitsInt32(q)) return position;
    const int32_t k = vx::RoundToInt32(q);
    return static_cast<float>(double(k) / n);
}

class GuiModule : public vx::PanelGui {
public:
    using PanelGui::PanelGui;

    void OnPinChanged(VXGuiPin& pin) override {
        switch (pin.GetIndex()) {
        case ANIM_OUT: WriteFloat(ANIMATION_POSITION, ReadFloat(ANIM_OUT)); break;
        case ANIMATION_POSITION: {
            const float position = ReadFloat(ANIMATION_POSITION);
            if (ReadFloat(ENABLED) == 0.0f) WriteFloat(ANIM_OUT, position);
            else WriteFloat(ANIM_OUT, Quantise(position, ReadFloat(STEPS)));
            break;
        }
        }
    }
};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
