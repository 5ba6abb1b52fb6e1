// panel_selector: couples one of any number of float inputs ("Value In", a
// repeating pin) with "Value Out" on the panel side, both ways: while an
// input is chosen, a change of it passes to the output and a change of the
// output passes back into it. When "Choice" changes, "Right to Left" decides
// which side wins: on, the output's value is pushed into the newly chosen
// input (and 0 into every other input); off, the chosen input's value is
// pulled to the output. A negative choice selects nothing.
//
// The Choice pin's list is the numbers of the inputs ("0,1,2"), unless the
// pin carries a list of its own. The list follows the number of inputs at
// every notification, and on idle ticks where the host executable runs the
// panel (the platform layer answers whether it is loaded).
//
// Reports of the module's own writes need no skip flag (which would swallow
// a genuine change whenever the host sends no report): a non-chosen input is
// not looked at, and a report of the chosen input or the output carries the
// value passed last, which stops at the comparison.
#include <cstdint>
#include <optional>
#include <string>

#include "panel_identity.h"
#include "vx_platform/platform.h"
#include "vx_sdk2/list_text.h"
#include "vx_sdk2/panel_gui.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

enum Pin : int32_t { VALUE_OUT, CHOICE, RIGHT_TO_LEFT, VALUE_IN };
constexpr int32_t kFixedPins = VALUE_IN;

struct Variables {
    float value_out;
    int16_t choice;
    bool right_to_left;
};

const vx::PinRow<Variables> kPins[] = {
    {{"Value Out", DR_OUT, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION},
     &Variables::value_out},
    // 0x800 is passed to the host as it is.
    {{"Choice", DR_IN, DT_CHOICE, nullptr, nullptr, IO_UI_COMMUNICATION | 0x800},
     &Variables::choice},
    {{"Right to Left", DR_IN, DT_BOOLEAN, nullptr, nullptr, IO_UI_COMMUNICATION},
     &Variables::right_to_left},
    {{"Value In", DR_IN, DT_FLOAT32, nullptr, nullptr, panel::kRepeatingInputFlags}},
};

const panel::MwIdentity kIdentity = {"MW_VozuzUvudarOzad->1", "2.0",
                                     "MW_VozuzUvudarOzad->1 module v2.0", nullptr, 2210};

// List texts are read into this many UTF-16 units and converted into as many
// bytes, terminator included.
constexpr int32_t kListCapacity = 1024;

class Module : public vx::PinsFirstModule<Variables> {
public:
    Module(VXHostCallback host, int32_t host_data)
        : vx::PinsFirstModule<Variables>(host, host_data, kPins) {}
};

// "0", then ",1" ... ",n-1": the numbers of n inputs ("0" for n <= 1).
std::string BuildIndexList(int32_t n) {
    std::string list = "0";
    for (int32_t k = 1; k < n; ++k) list += "," + std::to_string(k);
    return list;
}

bool HostExecutableLoaded() {
    return vxp::IsExecutableLoaded("Vantorix.exe") || vxp::IsExecutableLoaded("VANTOR~1.exe");
}

class GuiModule : public vx::PanelGui {
public:
    using PanelGui::PanelGui;

    void Initialise(bool restored) override {
        if (!restored) {
            WriteInt(RIGHT_TO_LEFT, 0);
            SetListText(CHOICE, "");
        }
        m_choice = ReadInt(CHOICE);
        m_input_count = CurrentRepeatingInputs(kFixedPins).count;
        UpdateChoiceList();
        m_right_to_left = ReadInt(RIGHT_TO_LEFT);
        if (m_right_to_left != 0) {
            m_current = ReadFloat(VALUE_OUT);
            Push(m_choice);
        } else {
            Pull(m_choice);
        }
        if (HostExecutableLoaded()) SetIdleCalls(true);
    }

    void OnPinChanged(VXGuiPin& pin) override {
        m_input_count = CurrentRepeatingInputs(kFixedPins).count;
        UpdateChoiceList();

        const int32_t index = pin.GetIndex();
        if (index == RIGHT_TO_LEFT) {
            m_right_to_left = ReadInt(RIGHT_TO_LEFT);
            return;
        }
        if (index == CHOICE) {
            const int32_t choice = ReadInt(CHOICE);
            if (choice == m_choice) return;
            // The new choice holds before the writes, so that a report of
            // one of them that arrives while it is made finds the inputs
            // coupled as they are about to be.
            m_choice = choice;
            if (m_right_to_left != 0) {
                m_current = ReadFloat(VALUE_OUT);
                Push(m_choice);
            } else {
                Pull(m_choice);
            }
            return;
        }

        // The output or an input. Only the output and the chosen input are
        // coupled; any other input is not looked at, so that its value never
        // becomes the one the next comparison uses.
        if (m_choice < 0) return;
        const int32_t chosen = ChosenPin(m_choice);
        if (index != VALUE_OUT && index != chosen) return;
        if (!ReadIfChanged(index, m_current)) return;
        WriteFloat(index == VALUE_OUT ? chosen : VALUE_OUT, m_current);
    }

    bool OnIdle() override {
        const int32_t count = CurrentRepeatingInputs(kFixedPins).count;
        if (count != m_input_count) {
            m_input_count = count;
            UpdateChoiceList();
        }
        return true;
    }

    void Close() override { SetIdleCalls(false); }

private:
    static int32_t ChosenPin(int32_t choice) { return choice + kFixedPins; }

    // The output's value into input `choice`, 0 into every other input.
    void Push(int32_t choice) {
        for (int32_t i = 0; i < m_input_count; ++i)
            WriteFloat(ChosenPin(i), i == choice ? m_current : 0.0f);
    }

    // Input `choice`'s value to the output (0 for a negative choice).
    void Pull(int32_t choice) {
        m_current = choice >= 0 ? ReadFloat(ChosenPin(choice)) : 0.0f;
        WriteFloat(VALUE_OUT, m_current);
    }

    // Sets the Choice pin's own list again, or the numbers of the inputs when
    // it has none. A list too long to read whole is left as it is.
    void UpdateChoiceList() {
        const std::optional<std::string> text = ReadListTextAnsi(CHOICE);
        if (!text) return;
        if (!text->empty()) {
            m_list_text = *text;
            SetListText(CHOICE, m_list_text.c_str());
        } else {
            m_list_text.clear();
            SetListText(CHOICE, BuildIndexList(m_input_count).c_str());
        }
    }

    // The pin's list text in the system code page; nothing when the host
    // reports a text longer than kListCapacity units (its answer is the
    // capacity the whole text needs).
    std::optional<std::string> ReadListTextAnsi(int32_t pin) {
        std::string text;
        if (vx::ReadListText(*this, pin, kListCapacity, text) > kListCapacity) return std::nullopt;
        return text;
    }

    std::string m_list_text;
    float m_current = 0.0f;
    int32_t m_choice = 0;
    int32_t m_input_count = 0;
    int32_t m_right_to_left = 0;
};

}  // namespace

VX_EXPORT_MODULE_WITH(panel::FillMwProperties(kIdentity, index, properties), Module, GuiModule)
