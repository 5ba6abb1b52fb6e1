// panel_maximum: the largest of the repeating float inputs ("Value") on the
// panel side, written to both pins of the two-way result "Max" (see
// panel_extreme.h).
#include <cstdint>

#include "panel_extreme.h"
#include "panel_identity.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

const vx::PinRow<> kPins[] = {
    {{"Max", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Max", DR_OUT, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Value", DR_IN, DT_FLOAT32, nullptr, nullptr, panel::kRepeatingInputFlags}},
};

const panel::MwIdentity kIdentity = {"MW_DevadUvi", "1.0", "MW_DevadUvi module v1.0", nullptr,
                                     panel::kPanelSdkVersion};

struct Largest {
    // The start value, -1e37 as the nearest single-precision value.
    static constexpr float kStart = -1e37f;
    static bool Replaces(float v, float r) { return v > r; }
};

class Module : public vx::PinsFirstModule<> {
public:
    Module(VXHostCallback host, int32_t host_data) : vx::PinsFirstModule<>(host, host_data, kPins) {}
};

using GuiModule = panel::ExtremeGui<Largest>;

}  // namespace

VX_EXPORT_MODULE_WITH(panel::FillMwProperties(kIdentity, index, properties), Module, GuiModule)
