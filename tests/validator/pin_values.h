// Random values for a module's inputs, in two ranges:
//   Tame: finite values a patch may well carry: samples of ±10 V, float
//         pins within ±10 V, list items, small integers, bools, short texts;
//   Wild: anything the host can deliver: NaN, ±infinity, ±1e30, denormals,
//         -0.0, choice values outside the list, extreme integers, long and
//         odd texts, besides tame values.
#pragma once

#include <cstdint>
#include <vector>

#include "random.h"
#include "vx_host/pin.h"

namespace validator {

enum class Range { Tame, Wild };

// The special floats every wild draw picks from.
const std::vector<float>& SpecialFloats();

// A value for an input or setting (not audio, not MIDI) of the pin's type.
vxhost::PinValue RandomPinValue(const vxhost::PinInfo& pin, Random& random, Range range);
// Every value of a choice pin's list (items, or a range's bounds and middle),
// and, for wild runs, values just outside it.
std::vector<int32_t> ChoiceValues(const vxhost::PinInfo& pin, Range range);

// One block of samples (1.0 = 10 V).
void FillSamples(Random& random, float* buffer, int32_t frames, Range range);

// A MIDI message: mostly channel messages with data bytes below 128; wild
// ones may carry any bytes.
int32_t RandomMidi(Random& random, Range range);

}  // namespace validator
