// Test-only deliverables, one per build family that has no deliverable of
// its own in the tree yet, built from this file with PANEL_FIXTURE_FAMILY set
// to 1 (MW), 2 (wk) or 3 (JY). Each is a panel module whose audio side comes
// from the shared family base, with a pin table shaped like that family's.
#include <cstdint>

#include "vx_sdk2/sleeping_module.h"
#include "vx_sdk2/panel_gui.h"
#include "panel_identity.h"

namespace {

#if PANEL_FIXTURE_FAMILY == 1
// Shaped like the MW modules that declare a repeating bool input.
struct Variables {
    bool output;
    bool input;
};
const vx::PinRow<Variables> kPins[] = {
    {{"Output", DR_OUT, DT_BOOLEAN, nullptr, nullptr, IO_UI_COMMUNICATION}, &Variables::output},
    {{"Input", DR_IN, DT_BOOLEAN, nullptr, nullptr, 0x44C}, &Variables::input},
};
const panel::MwIdentity kIdentity = {"MW_Fixture", "2.0", nullptr, "v2.0", 2190};
using Base = vx::PinsFirstModule<Variables>;
#elif PANEL_FIXTURE_FAMILY == 2
struct Variables {};
const vx::PinRow<Variables> kPins[] = {
    {{"In", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Out", DR_OUT, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
};
constexpr vx::Identity kIdentity =
    panel::SameNameIdentity("wk:Fixture", "Fixture of the wk family.");
using Base = vx::SleepFirstModule<Variables>;
#elif PANEL_FIXTURE_FAMILY == 3
// Shaped like the JY modules: float variables, default texts, and pins kept
// on the audio side too.
struct Variables {
    float gain;
    float in;
};
const vx::PinRow<Variables> kPins[] = {
    {{"In", DR_IN, DT_FLOAT32, "", nullptr, IO_UI_COMMUNICATION | IO_ALSO_DSP}, &Variables::in},
    {{"Gain", DR_SETTING, DT_FLOAT32, "10", nullptr, 0x28400}, &Variables::gain},
};
constexpr vx::Identity kIdentity = panel::SameNameIdentity("JY Fixture", "");
using Base = vx::SleepFirstModule<Variables>;
#else
#error "PANEL_FIXTURE_FAMILY must be 1 (MW), 2 (wk) or 3 (JY)"
#endif

class Module : public Base {
public:
    Module(VXHostCallback host, int32_t host_data) : Base(host, host_data, kPins) {}
};

class GuiModule : public vx::PanelGui {
public:
    using PanelGui::PanelGui;
};

}  // namespace

#if PANEL_FIXTURE_FAMILY == 1
VX_EXPORT_MODULE_WITH(panel::FillMwProperties(kIdentity, index, properties), Module, GuiModule)
#else
VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
#endif
