// panel_route_by_bool: on the panel side, passes "Value" to "On" while
// "Bool" is true and to "Off" while it is false; the other output keeps its
// last value. One-way. The audio side declares no pins and sleeps.
#include <cstdint>

#include "converter_gui.h"
#include "vx_sdk2/sleeping_module.h"
#include "vx_sdk2/vx_export.h"

namespace {

// Panel pins, added by a new instance's panel side in this order.
enum Pin : int32_t { BOOL_IN, VALUE, OFF, ON };

const vx::AddedPin kPanelPins[] = {
    {DT_BOOLEAN, DR_IN, "Bool"},
    {DT_FLOAT32, DR_IN, "Value"},
    {DT_FLOAT32, DR_OUT, "Off"},
    {DT_FLOAT32, DR_OUT, "On"},
};

class Module : public vx::SleepFirstModule<> {
public:
    Module(VXHostCallback host, int32_t host_data) : vx::SleepFirstModule<>(host, host_data) {}

    void Open() override {
        vx::SleepFirstModule<>::Open();
        CallHost(HM_SLEEP);
    }
};

class GuiModule : public converters::ConverterGui {
public:
    using ConverterGui::ConverterGui;

    void Initialise(bool restored) override {
        VXGUI_base::Initialise(restored);
        if (!restored) AddPanelPins(kPanelPins);
        Route();
    }

    // A notice of an output does nothing, so the module's own writes need
    // no guard.
    void OnPinChanged(VXGuiPin& pin) override {
        if (pin.GetIndex() == BOOL_IN || pin.GetIndex() == VALUE) Route();
    }

private:
    void Route() {
        const float v = GetPinFloat(VALUE);
        SetPinFloat(GetPinBool(BOOL_IN) ? ON : OFF, v);
    }
};

const vx::Identity kIdentity = {
    "PZT CutSwitch bf", "PZT CSwitch bf",
    "PZT CutSwitch bf v1.0.1\n\nWhen Bool is true/on, then the value In is passed through On. "
    "If a false/off is passed into Bool, then the value In is passed through Off.\n\nIn either "
    "case the value of the other pin (On or Off) stays static and does not change at all.\n\n"
    "This module is one-way only, and does not transmit values in reverse.",
    2230, /*version_for_index0_only=*/false, /*flags=*/256};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
