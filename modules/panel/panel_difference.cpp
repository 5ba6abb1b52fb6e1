// panel_difference: "Output" = "Input 1" - "Input 2" on the panel side,
// written to both Output pins at every notification. A disconnected input
// is set to 0 first, so it counts as 0. The audio side declares no pins; a
// new instance adds them here.
#include <cstdint>

#include "panel_identity.h"
#include "vx_sdk2/panel_gui.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

enum Pin : int32_t { INPUT_1, INPUT_2, OUTPUT_IN, OUTPUT };

const vx::AddedPin kPins[] = {
    {DT_FLOAT32, DR_IN, "Input 1"},
    {DT_FLOAT32, DR_IN, "Input 2"},
    {DT_FLOAT32, DR_IN, "Output"},
    {DT_FLOAT32, DR_OUT, "Output"},
};

const panel::MwIdentity kIdentity = {"MW_VizadEzodorir", "2.0.0.1",
                                     "MW_VizadEzodorir module v2.0", nullptr, 2190};

class Module : public vx::PinsFirstModule<> {
public:
    using vx::PinsFirstModule<>::PinsFirstModule;
};

class GuiModule : public vx::BusyGuardedGui {
public:
    using BusyGuardedGui::BusyGuardedGui;

    void Initialise(bool restored) override {
        if (!restored) AddPanelPins(kPins);
        Recompute();
    }

    void OnPinChanged(VXGuiPin&) override { Recompute(); }

    void OnPinDisconnected(int32_t index) override {
        if (index != INPUT_1 && index != INPUT_2) return;
        WriteFloat(index, 0.0f);
        Recompute();
    }

private:
    void Recompute() {
        vx::BusyScope busy(m_busy);
        if (!busy.Entered()) return;
        const float difference = ReadFloat(INPUT_1) - ReadFloat(INPUT_2);
        WriteFloat(OUTPUT_IN, difference);
        WriteFloat(OUTPUT, difference);
    }
};

}  // namespace

VX_EXPORT_MODULE_WITH(panel::FillMwProperties(kIdentity, index, properties), Module, GuiModule)
