// How the converters turn a float into a list choice: one of three rounding
// modes, each a bias subtracted before rounding to the nearest integer, and
// the choice taken as the value itself or as a position in the list.
#pragma once

#include <cstdint>

#include "choice_list.h"

namespace converters {

enum RoundingMode : int32_t { TRUNCATE = 0, ROUND_OFF = 1, ROUND_UP = 2 };
enum ChooseBy : int16_t { BY_VALUE = 0, BY_INDEX = 1 };

constexpr const char* kRoundingModeList = "Truncate=0,Round Off,Round Up";
constexpr const char* kChooseByList = "Value,Index";

// The bias of a rounding mode (exact doubles): Truncate rounds toward minus
// infinity, Round Off to the nearest with halves up, Round Up toward plus
// infinity, each forgiving a float that lies within a few float steps of an
// integer. Any value but 1 and 2 acts as Truncate.
double RoundingBias(int32_t mode);

// f - bias in double, rounded to the nearest integer (halves to even) as a
// signed 32-bit integer; not a number or beyond the 32-bit range gives
// -2147483648.
int32_t RoundChoice(float f, double bias);

// A rounded choice as a 16-bit list position or value: -2147483648 (the
// result for not a number) stands for 0, the value its low 16 bits give;
// every other value beyond the 16-bit range stops at its limit, so that a
// large float picks the last item rather than one its low bits point at.
int16_t NarrowChoice(int32_t choice);

// The choice for f: by Value the rounded float itself; by Index the value of
// the item at the rounded position, clamped into the list; any other
// chooseBy gives fallback. With check, the result is then replaced by the
// list value nearest to it.
int32_t ChoiceFromFloat(const ChoiceList& list, float f, int16_t chooseBy, bool check,
                        double bias, int32_t fallback);

}  // namespace converters
