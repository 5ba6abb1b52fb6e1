// panel_value_to_choice: on the panel side, converts between a float
// ("Float", the left side) and a choice of the list on "List" (the right
// side: the list of the control that pin is connected to), in the
// directions "Passing Mode" gives. The float is the choice's value or its
// position ("Choose by "), rounded by "Rounding Mode" and, when asked,
// snapped to the nearest choice the list has. "Update" re-reads the list at
// every notice while it is on. The audio side declares no pins and sleeps.
#include <cstdint>

#include "choice_rounding.h"
#include "converter_gui.h"
#include "vx_sdk2/sleeping_module.h"
#include "vx_sdk2/vx_export.h"

namespace {

// Panel pins, added by a new instance's panel side in this order.
enum Pin : int32_t { PASSING_MODE, FLOAT_PIN, LIST, CHOOSE_BY, CHECK, ROUNDING, UPDATE };

const vx::AddedPin kPanelPins[] = {
    {DT_CHOICE, DR_SETTING, "Passing Mode"},
    {DT_FLOAT32, DR_IN, "Float"},
    {DT_CHOICE, DR_OUT, "List"},
    {DT_CHOICE, DR_SETTING, "Choose by "},
    {DT_BOOLEAN, DR_SETTING, "Check For Valid Choice"},
    {DT_CHOICE, DR_SETTING, "Rounding Mode"},
    {DT_BOOLEAN, DR_IN, "Update"},
};

constexpr const char* kPassingModeList = "L->R,L<-R,L<->R,L->R w/FB,L<-R w/FB,L<->R w/FB";

// L is "Float", R is "List"; "w/FB" writes the converted float back into
// "Float".
enum PassingMode : int16_t {
    L_TO_R, R_TO_L, BOTH_WAYS, L_TO_R_FB, R_TO_L_FB, BOTH_WAYS_FB
};

// Which side changed last.
enum Side : int16_t { FLOAT_SIDE = 0, LIST_SIDE = 1, NO_SIDE = 2 };

class Module : public vx::SleepFirstModule<> {
public:
    Module(VXHostCallback host, int32_t host_data) : vx::SleepFirstModule<>(host, host_data) {}
};

class GuiModule : public converters::ChoiceGui {
public:
    GuiModule(VXHostCallback host, int32_t host_data)
        : ChoiceGui(host, host_data, {LIST, ROUNDING, CHOOSE_BY, CHECK, UPDATE}) {}

    void Initialise(bool restored) override {
        VXGUI_base::Initialise(restored);
        if (!restored) {
            ResetList();
            AddPanelPins(kPanelPins);
            m_busy = true;
            SetPinInt(PASSING_MODE, 0);
            SetPinFloat(FLOAT_PIN, 0.0f);
            SetPinInt(LIST, 0);
            SetPinInt(CHOOSE_BY, 0);
            SetPinInt(CHECK, 1);
            SetPinInt(ROUNDING, 0);
            SetPinInt(UPDATE, 0);
        }
        m_list.m_placeholder = false;
        SetPinListText(PASSING_MODE, kPassingModeList);
        SetPinListText(CHOOSE_BY, converters::kChooseByList);
        SetPinListText(ROUNDING, converters::kRoundingModeList);
        m_busy = false;
        m_lastSide = NO_SIDE;
        m_passingMode = static_cast<int16_t>(GetPinInt(PASSING_MODE));
        ReadSettings();
    }

    void OnPinChanged(VXGuiPin& pin) override {
        vx::UpdatingScope busy(m_busy);
        if (!busy.Entered()) return;
        switch (pin.GetIndex()) {
        case PASSING_MODE: m_passingMode = static_cast<int16_t>(GetPinInt(PASSING_MODE)); break;
        case FLOAT_PIN: m_lastSide = FLOAT_SIDE; break;
        case LIST:
            if (m_list.m_placeholder) FetchList(LIST);
            m_lastSide = LIST_SIDE;
            break;
        default: ReadSetting(pin.GetIndex()); break;
        }
        if (m_update) FetchList(LIST);
        if (m_lastSide == FLOAT_SIDE) {
            // Any other chooseBy than Value and Index keeps the last choice.
            m_listValue = Choose(GetPinFloat(FLOAT_PIN), m_listValue);
            m_floatValue = FloatFromChoice(m_listValue);
            PassFromFloat();
        } else if (m_lastSide == LIST_SIDE) {
            m_floatValue = FloatFromChoice(GetPinInt(LIST));
            PassFromList();
        }
    }

    void OnPinConnected(int32_t index) override {
        if (index != FLOAT_PIN) FetchList(LIST);
    }
    // Only losing the list's own wire drops the list: it stays while other
    // pins come and go.
    void OnPinDisconnected(int32_t index) override {
        if (index == LIST) ResetList();
    }

private:
    // The float for a choice: the value itself (Value), or the position of
    // the first item with that value, -1 when none has it (Index).
    float FloatFromChoice(int32_t v) {
        if (m_chooseBy == converters::BY_VALUE) return static_cast<float>(v);
        if (m_chooseBy == converters::BY_INDEX) return static_cast<float>(m_list.IndexOfValue(v));
        return m_floatValue;
    }

    void PassFromFloat() {
        switch (m_passingMode) {
        case L_TO_R:
        case BOTH_WAYS: SetPinInt(LIST, m_listValue); break;
        case L_TO_R_FB:
        case BOTH_WAYS_FB:
            SetPinFloat(FLOAT_PIN, m_floatValue);
            SetPinInt(LIST, m_listValue);
            break;
        case R_TO_L_FB: SetPinFloat(FLOAT_PIN, m_floatValue); break;
        default: break;
        }
    }

    void PassFromList() {
        switch (m_passingMode) {
        case R_TO_L:
        case BOTH_WAYS:
        case R_TO_L_FB:
        case BOTH_WAYS_FB: SetPinFloat(FLOAT_PIN, m_floatValue); break;
        default: break;
        }
    }

    bool m_busy = true;  // until Initialise has run
    int16_t m_lastSide = NO_SIDE;
    int16_t m_passingMode = L_TO_R;
    // Before the first conversion: choice 0, float 0.0.
    int32_t m_listValue = 0;
    float m_floatValue = 0.0f;
};

const vx::Identity kIdentity = {
    "PZT VavEruro2VarAvid", "PZT VavEruro2VarAvid",
    "PZT GuiFloat To GuiList - v1.2.0\n\nConverts floats to list choices, and vice versa, "
    "dependant on choices made in the parameters.\n\nThe Update pin controls how the list is "
    "updated. Keep it off (FALSE) if the list this module is attached to does not change. "
    "Toggle it to TRUE momentarily to update the list immediately. Set it to TRUE constantly "
    "to keep the list up to date.\n\nParameter changes reflect in the output immediately.",
    2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
