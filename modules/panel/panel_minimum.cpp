// panel_minimum (and, built with PANEL_EXTREME_MAXIMUM, panel_maximum): the
// smallest (largest) of the repeating float inputs ("Value") on the panel
// side, written to both pins of the two-way result ("Min" or "Max"). The
// host's last copy of "Value" is the spare, unconnected one and is not
// counted; with no counted input the result is 0.
//
// The comparison is strict, so a tie keeps the earlier pin and a NaN is
// never taken.
#include <cstdint>

#include "vx_sdk2/sleeping_module.h"
#include "panel_gui.h"
#include "panel_identity.h"

namespace {

enum Pin : int32_t { RESULT_IN, RESULT_OUT, VALUE };
constexpr int32_t kFixedPins = VALUE;

#if PANEL_EXTREME_MAXIMUM
#define PANEL_RESULT_NAME "Max"
const panel::MwIdentity kIdentity = {"MW_DevadUvi", "1.0", "MW_DevadUvi module v1.0", nullptr,
                                     panel::kPanelSdkVersion};
// The start value, -1e37 as the nearest single-precision value.
constexpr float kStart = -1e37f;
bool Replaces(float v, float r) { return v > r; }
#else
#define PANEL_RESULT_NAME "Min"
const panel::MwIdentity kIdentity = {"MW_VivedUdo", "1.0", "MW_VivedUdo module v1.0", nullptr,
                                     panel::kPanelSdkVersion};
// The start value, +1e37 as the nearest single-precision value.
constexpr float kStart = 1e37f;
bool Replaces(float v, float r) { return v < r; }
#endif

const vx::PinRow<> kPins[] = {
    {{PANEL_RESULT_NAME, DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{PANEL_RESULT_NAME, DR_OUT, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Value", DR_IN, DT_FLOAT32, nullptr, nullptr, 0x44C}},
};

// No pin index is left out.
constexpr int32_t kNone = -1;

class Module : public vx::PinsFirstModule<> {
public:
    Module(VXHostCallback host, int32_t host_data) : vx::PinsFirstModule<>(host, host_data, kPins) {}
};

class GuiModule : public panel::BusyGuardedGui {
public:
    using BusyGuardedGui::BusyGuardedGui;

    void Initialise(bool) override { RecomputeWithout(kNone); }

    void OnPinChanged(VXGuiPin& pin) override {
        if (pin.GetIndex() == RESULT_IN || pin.GetIndex() == RESULT_OUT) {
            panel::BusyScope busy(m_busy);
            if (busy.Entered()) RecomputeWithout(kNone);
        } else {
            RecomputeWithout(kNone);
        }
    }

    // A pin being connected is left out: its value is about to change.
    void OnPinConnected(int32_t index) override { RecomputeWithout(index); }

    void OnPinDisconnected(int32_t index) override {
        if (index > RESULT_OUT) RecomputeWithout(index);
    }

private:
    // The extreme of the counted Value pins other than `left_out` (kNone to
    // count them all); 0 when no such pin remains.
    void RecomputeWithout(int32_t left_out) {
        const panel::RepeatingInputs inputs = CurrentRepeatingInputs(kFixedPins);
        float result = kStart;
        bool counted = false;
        for (int32_t i = inputs.first; i < inputs.first + inputs.count; ++i) {
            if (i == left_out) continue;
            counted = true;
            const float v = ReadFloat(i);
            if (Replaces(v, result)) result = v;
        }
        if (!counted) result = 0.0f;
        WriteFloat(RESULT_IN, result);
        WriteFloat(RESULT_OUT, result);
    }
};

}  // namespace

VX_EXPORT_MODULE_WITH(panel::FillMwProperties(kIdentity, index, properties), Module, GuiModule)
