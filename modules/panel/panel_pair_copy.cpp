// panel_pair_copy: keeps two pairs of float pins equal on the panel side, in
// both directions: a change of either pin of a pair is copied to the other
// pin of that pair ("Float L-In" <-> "Float L-Out", "Float R-In" <->
// "Float R-Out"); the other pair is left alone.
#include <cstdint>

#include "panel_identity.h"
#include "vx_sdk2/panel_gui.h"
#include "vx_sdk2/sleeping_module.h"

namespace {

enum Pin : int32_t { L_IN, L_OUT, R_IN, R_OUT };

const vx::PinRow<> kPins[] = {
    {{"Float L-In", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Float L-Out", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Float R-In", DR_OUT, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Float R-Out", DR_OUT, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
};

constexpr vx::Identity kIdentity =
    panel::SameNameIdentity("QN-Float-Rodavozo", "QN-Float-Rodavozo v1.2 : QN-modules");

class Module : public vx::SleepFirstModule<> {
public:
    Module(VXHostCallback host, int32_t host_data) : vx::SleepFirstModule<>(host, host_data, kPins) {}
};

class GuiModule : public vx::FlagGuardedGui {
public:
    using FlagGuardedGui::FlagGuardedGui;

    void Initialise(bool) override {
        for (int32_t pin = L_IN; pin <= R_OUT; ++pin) m_pin_values[pin] = ReadFloat(pin);
    }

    void OnPinChanged(VXGuiPin& pin) override {
        vx::UpdatingScope updating(m_updating);
        if (!updating.Entered()) return;

        const int32_t index = pin.GetIndex();
        if (index >= L_IN && index <= R_OUT) {
            float value;
            if (!ReadChange(pin, value)) return;
            m_pin_values[index] = value;
            m_source = static_cast<int16_t>(index + 1);
        }

        // m_source is one more than the pin that changed last; its partner
        // takes its value.
        switch (m_source) {
        case 1: Copy(L_IN, L_OUT); break;
        case 2: Copy(L_OUT, L_IN); break;
        case 3: Copy(R_IN, R_OUT); break;
        case 4: Copy(R_OUT, R_IN); break;
        }
    }

private:
    void Copy(int32_t from, int32_t to) {
        m_pin_values[to] = m_pin_values[from];
        WriteAndRemember(to, m_pin_values[to]);
    }

    float m_pin_values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int16_t m_source = 1;
};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
