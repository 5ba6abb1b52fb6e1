// panel_logic_or: "Output" is true while any of the repeating bool inputs
// ("Input") is true, on the panel side. An input counts as true only when its
// value reads exactly 1; the host's last copy of "Input" is the spare,
// unconnected one and is not counted, so with only the spare the result is
// false.
#include <cstdint>

#include "panel_identity.h"
#include "vx_sdk2/panel_gui.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

enum Pin : int32_t { OUTPUT, INPUT };
constexpr int32_t kFixedPins = INPUT;

// The pins' variables; nothing on the audio side reads them.
struct Variables {
    bool output;
    bool input;
};

const vx::PinRow<Variables> kPins[] = {
    {{"Output", DR_OUT, DT_BOOLEAN, nullptr, nullptr, IO_UI_COMMUNICATION}, &Variables::output},
    {{"Input", DR_IN, DT_BOOLEAN, nullptr, nullptr, panel::kRepeatingInputFlags},
     &Variables::input},
};

// The identifier is the name alone ("morwent MW_RuvazovIv ", ending in a
// blank); the about text is formatted from the name and "v1.0.1".
const panel::MwIdentity kIdentity = {"MW_RuvazovIv", nullptr, nullptr, "v1.0.1",
                                     panel::kPanelSdkVersion};

class Module : public vx::PinsFirstModule<Variables> {
public:
    Module(VXHostCallback host, int32_t host_data)
        : vx::PinsFirstModule<Variables>(host, host_data, kPins) {}
};

class GuiModule : public vx::PanelGui {
public:
    using PanelGui::PanelGui;

    void Initialise(bool) override { Recompute(); }

    void OnPinChanged(VXGuiPin& pin) override {
        if (pin.GetIndex() > OUTPUT) Recompute();
    }

private:
    void Recompute() {
        const vx::RepeatingInputs inputs = CurrentRepeatingInputs(kFixedPins);
        bool any = false;
        for (int32_t i = inputs.first; i < inputs.first + inputs.count && !any; ++i)
            any = ReadInt(i) == 1;
        WriteInt(OUTPUT, any ? 1 : 0);
    }
};

}  // namespace

VX_EXPORT_MODULE_WITH(panel::FillMwProperties(kIdentity, index, properties), Module, GuiModule)
