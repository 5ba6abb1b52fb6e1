// panel_time_volts: converts between a time in milliseconds and a voltage on
// a logarithmic scale on the panel side, both ways: 1000 ms is 6.666666 V and
// each halving of the time one volt less; a time of 0 or below is -10 V. A
// change of either "Time (ms)" pin writes both Volts pins and copies the value
// to the other time pin; a change of either Volts pin does the reverse. The
// audio side declares no pins; a new instance adds them here.
#include <cstdint>

#include "panel_identity.h"
#include "two_way_volts_gui.h"
#include "volt_scales.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

const vx::AddedPin kPins[] = {
    {DT_FLOAT32, DR_IN, "Time (ms)"},
    {DT_FLOAT32, DR_OUT, "Time (ms)"},
    {DT_FLOAT32, DR_IN, "Volts"},
    {DT_FLOAT32, DR_OUT, "Volts"},
};

const panel::MwIdentity kIdentity = {"MW_veDuVarod2", "1.0", "MW_veDuVarod2 module v1.0.1",
                                     nullptr, panel::kPanelSdkVersion};

class Module : public vx::PinsFirstModule<> {
public:
    using vx::PinsFirstModule<>::PinsFirstModule;
};

// Pins: "Time (ms)" in and out, then Volts in and out.
class GuiModule : public panel::TwoWayVoltsGui {
public:
    using TwoWayVoltsGui::TwoWayVoltsGui;

    void Initialise(bool restored) override { InitialiseValue(restored, kPins); }

    void OnPinChanged(VXGuiPin& pin) override { OnConverterPinChanged(pin.GetIndex()); }

private:
    float ToVolts(float ms) override { return panel::MsToVolts(ms); }
    float FromVolts(float volts) override { return panel::VoltsToMs(volts); }
};

}  // namespace

VX_EXPORT_MODULE_WITH(panel::FillMwProperties(kIdentity, index, properties), Module, GuiModule)
