// volts_to_choice: samples the input "Volts" on the audio side (see
// volts_sampler.h) and sends each sampled voltage through "DSP 2 GUI - Out";
// the host hands it to the panel side as "DSP 2 GUI - In", which turns it
// into a choice of the list on "List" (the list of the control that pin is
// connected to) and writes that choice. Every notice on the panel side
// converts the current value again.
#include <cstdint>

#include "choice_rounding.h"
#include "converter_gui.h"
#include "volts_sampler.h"
#include "vx_sdk2/pin_table.h"
#include "vx_sdk2/vx_export.h"

namespace {

// Declaration (= panel) indexes.
enum Pin : int32_t {
    DSP_OUT, DSP_IN, VOLTS, LIST, METHOD, RATE, ROUNDING, CHOOSE_BY, CHECK, UPDATE
};

// The panel-only pins have variables the audio side never reads.
struct Variables : converters::SamplerVariables {
    float dsp_out = 0.0f;
    float dsp_in = 0.0f;
    int16_t list_choice = 0;
    int16_t rounding = 0;
    int16_t choose_by = 0;
    bool check_valid = true;
    bool update = false;
};

// Bits 0x20000 and 0x2 of the flags are passed to the host as they are.
constexpr int32_t kHostBit = 0x20000;
constexpr int32_t kPanelSetting = kHostBit | IO_UI_COMMUNICATION | 0x2;

const vx::PinRow<Variables> kPins[] = {
    {{"DSP 2 GUI - Out", DR_OUT, DT_FLOAT32, nullptr, nullptr,
      kHostBit | IO_PATCH_STORE | IO_PRIVATE},
     &Variables::dsp_out},
    {{"DSP 2 GUI - In", DR_IN, DT_FLOAT32, nullptr, nullptr,
      kHostBit | IO_PATCH_STORE | IO_UI_COMMUNICATION | IO_PRIVATE},
     &Variables::dsp_in},
    {{"Volts", DR_IN, DT_FSAMPLE, nullptr, nullptr, kHostBit}, &Variables::volts_in},
    {{"List", DR_OUT, DT_CHOICE, nullptr, nullptr, kPanelSetting | IO_ALSO_DSP},
     &Variables::list_choice},
    {{"Sampling Method", DR_SETTING, DT_CHOICE, "1", converters::kSamplingMethodList, kHostBit},
     &Variables::method},
    {{"Sampling Rate (Hz)", DR_SETTING, DT_FLOAT32, "40", nullptr, kHostBit}, &Variables::rate},
    {{"Rounding Mode", DR_SETTING, DT_CHOICE, "0", converters::kRoundingModeList, kPanelSetting},
     &Variables::rounding},
    {{"Choose by ", DR_SETTING, DT_CHOICE, "0", converters::kChooseByList, kPanelSetting},
     &Variables::choose_by},
    {{"Check For Valid Choice", DR_SETTING, DT_BOOLEAN, "1", nullptr, kPanelSetting},
     &Variables::check_valid},
    {{"Update", DR_IN, DT_BOOLEAN, "0", nullptr, kHostBit | IO_UI_COMMUNICATION},
     &Variables::update},
};

// Audio-side indexes: only these pins have one.
enum AudioPin : int32_t { A_DSP_OUT, A_VOLTS, A_LIST, A_METHOD, A_RATE };

class Module : public converters::VoltsSampler {
public:
    Module(VXHostCallback host, int32_t host_data)
        : VoltsSampler(host, host_data, {A_VOLTS, A_METHOD, A_RATE, A_LIST}, m_variables) {}

    void Open() override {
        VoltsSampler::Open();
        m_variables.dsp_out = 0.0f;
        m_variables.list_choice = 0;
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        return vx::DeclarePinRow(kPins, index, m_variables, p);
    }

protected:
    void SendValue() override {
        m_variables.dsp_out = m_sampled;
        if (VXPin* out = GetPin(A_DSP_OUT)) out->TransmitStatus(SampleClock(), ST_CHANGED);
    }

private:
    Variables m_variables;
};

class GuiModule : public converters::ChoiceGui {
public:
    GuiModule(VXHostCallback host, int32_t host_data)
        : ChoiceGui(host, host_data, {LIST, ROUNDING, CHOOSE_BY, CHECK, UPDATE}) {}

    void Initialise(bool restored) override {
        VXGUI_base::Initialise(restored);
        if (!restored) {
            ResetList();
            m_busy = true;
            SetPinFloat(DSP_IN, 0.0f);
            SetPinInt(METHOD, 1);
            SetPinFloat(RATE, 40.0f);
            SetPinInt(ROUNDING, 0);
            SetPinInt(CHOOSE_BY, 0);
            SetPinInt(CHECK, 1);
            SetPinInt(UPDATE, 0);
        }
        m_busy = false;
        ReadSettings();
    }

    void OnPinChanged(VXGuiPin& pin) override {
        vx::UpdatingScope busy(m_busy);
        if (!busy.Entered()) return;
        ReadSetting(pin.GetIndex());
        if (m_update) FetchList(LIST);
        // Any other chooseBy than Value and Index chooses 0 before the check.
        SetPinInt(LIST, Choose(GetPinFloat(DSP_IN), 0));
    }

    void OnPinConnected(int32_t index) override {
        if (index != VOLTS) FetchList(LIST);
    }
    // Only losing the list's own wire drops the list: it stays while other
    // pins come and go.
    void OnPinDisconnected(int32_t index) override {
        if (index == LIST) ResetList();
    }

private:
    bool m_busy = true;  // until Initialise has run
};

const vx::Identity kIdentity = {
    "PZT Revoz2IduVodu", "PZT Revoz2IduVodu",
    "PZT Volts To GuiList - v1.1.0\n\nConverts incoming voltage to a list choice, dependant on "
    "the method chosen in properties.\n\nThe Update pin controls how the list is updated. Keep "
    "it off (FALSE) if the list this module is attached to does not change. Toggle it to TRUE "
    "momentarily to update the list immediately. Set it to TRUE constantly to keep the list up "
    "to date.\n\nParameter changes reflect in the output immediately.",
    2230, /*version_for_index0_only=*/true, /*flags=*/0, /*extra_flags=*/0x40};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
