/*
 * Filters pin traffic for panels: one class drops a write when its busy scope is not entered, the
 * other remembers written bits so ReadChange can ignore their echo.
 */
#include "vx_sdk2/panel_gui.h"

#include <cstring>

namespace vx {

namespace {

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

RepeatingInputs CountRepeatingInputs(int32_t fixed_pins, int32_t pin_count) {
    // With 2 fixed pins out of 6, 3 inputs repeat; negative results become 0.
    const int32_t count = pin_count - fixed_pins - 1;
    return RepeatingInputs{fixed_pins, count > 0 ? count : 0};
}

void BusyGuardedGui::WritePinGuarded(int32_t pin, float value) {
    BusyScope busy(m_busy);
    if (busy.Entered()) WriteFloat(pin, value);
}

void FlagGuardedGui::WriteAndRemember(int32_t pin, float value) {
    if (LastWrite* last = Remembered(pin)) *last = LastWrite{true, Bits(value)};
    WriteFloat(pin, value);
}

bool FlagGuardedGui::ReadChange(VXGuiPin& pin, float& value) {
    value = pin.GetFloat();
    LastWrite* last = Remembered(pin.GetIndex());
    if (last == nullptr || !last->valid) return true;
    // Comparing bits lets a NaN match itself.
    if (last->bits == Bits(value)) return false;
    last->valid = false;
    return true;
}

}  // namespace vx
