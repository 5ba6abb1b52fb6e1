// The panel side shared by panel_minimum and panel_maximum: the extreme of
// the repeating float inputs ("Value"), written to both pins of the two-way
// result. The host's last copy of "Value" is the spare, unconnected one and
// is not counted; with no counted input the result is 0.
//
// Which extreme is the deliverable's choice, a struct with the start value
// and the comparison:
//
//   struct Smallest {
//       static constexpr float kStart = 1e37f;
//       static bool Replaces(float v, float r) { return v < r; }
//   };
//   using GuiModule = panel::ExtremeGui<Smallest>;
//
// A strict comparison keeps the earlier pin on a tie and never takes a NaN.
#pragma once

#include <cstdint>

#include "vx_sdk2/panel_gui.h"

namespace panel {

enum ExtremePin : int32_t { RESULT_IN, RESULT_OUT, VALUE };

template <class Extreme>
class ExtremeGui : public vx::BusyGuardedGui {
public:
    using vx::BusyGuardedGui::BusyGuardedGui;

    void Initialise(bool) override { RecomputeWithout(kNone); }

    void OnPinChanged(VXGuiPin& pin) override {
        if (pin.GetIndex() == RESULT_IN || pin.GetIndex() == RESULT_OUT) {
            vx::BusyScope busy(m_busy);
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
    static constexpr int32_t kFixedPins = VALUE;
    // No pin index is left out.
    static constexpr int32_t kNone = -1;

    // The extreme of the counted Value pins other than `left_out` (kNone to
    // count them all); 0 when no such pin remains.
    void RecomputeWithout(int32_t left_out) {
        const vx::RepeatingInputs inputs = CurrentRepeatingInputs(kFixedPins);
        float result = Extreme::kStart;
        bool counted = false;
        for (int32_t i = inputs.first; i < inputs.first + inputs.count; ++i) {
            if (i == left_out) continue;
            counted = true;
            const float v = ReadFloat(i);
            if (Extreme::Replaces(v, result)) result = v;
        }
        if (!counted) result = 0.0f;
        WriteFloat(RESULT_IN, result);
        WriteFloat(RESULT_OUT, result);
    }
};

}  // namespace panel
