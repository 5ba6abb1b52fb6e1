// panel_sample_hold: copies "In" to "Out" on the panel side when "Trigger"
// is reported true. A change of "In" alone, or a trigger that turns false,
// writes nothing.
#include <cstdint>

#include "panel_identity.h"
#include "vx_sdk2/panel_gui.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

enum Pin : int32_t { TRIGGER, IN, OUT };

const vx::PinRow<> kPins[] = {
    {{"Trigger", DR_IN, DT_BOOLEAN, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"In", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Out", DR_OUT, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
};

constexpr vx::Identity kIdentity =
    panel::SameNameIdentity("wk:VizevUvozovo", "Passes input to output when triggered.");

class Module : public vx::SleepFirstModule<> {
public:
    Module(VXHostCallback host, int32_t host_data) : vx::SleepFirstModule<>(host, host_data, kPins) {}
};

class GuiModule : public vx::PanelGui {
public:
    using PanelGui::PanelGui;

    void OnPinChanged(VXGuiPin& pin) override {
        if (pin.GetIndex() != TRIGGER) return;
        if (ReadInt(TRIGGER) != 0) WriteFloat(OUT, ReadFloat(IN));
    }
};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
