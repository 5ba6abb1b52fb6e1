#include "choice_rounding.h"

#include <cmath>
#include <limits>

#include "vx_sdk2/float_to_int.h"

namespace converters {

double RoundingBias(int32_t mode) {
    switch (mode) {
    case ROUND_OFF: return -1.5 * 0x1p-24;
    case ROUND_UP: return -(0.5 - 0x1p-25);
    default: return 0.5 - 1.5 * 0x1p-24;
    }
}

int32_t RoundChoice(float f, double bias) {
    constexpr int32_t kNotAChoice = std::numeric_limits<int32_t>::min();
    const double x = static_cast<double>(f) - bias;
    // The nearest integer of x must lie in the 32-bit range: x from
    // -2147483648.5 (which rounds to the even -2147483648) up to, but not
    // including, 2147483647.5 (which rounds to the even 2147483648).
    if (std::isnan(x) || x < -2147483648.5 || x >= 2147483647.5) return kNotAChoice;
    return vx::RoundToInt32(x);
}

int16_t NarrowChoice(int32_t choice) {
    if (choice == std::numeric_limits<int32_t>::min()) return 0;
    if (choice > INT16_MAX) return INT16_MAX;
    if (choice < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(choice);
}

int32_t ChoiceFromFloat(const ChoiceList& list, float f, int16_t chooseBy, bool check,
                        double bias, int32_t fallback) {
    const int32_t rounded = RoundChoice(f, bias);
    int32_t choice = fallback;
    if (chooseBy == BY_VALUE) {
        choice = rounded;
    } else if (chooseBy == BY_INDEX) {
        choice = list.ValueAtIndex(NarrowChoice(rounded));
    }
    if (check) choice = list.ValueAtIndex(list.NearestIndex(NarrowChoice(choice)));
    return choice;
}

}  // namespace converters
