// The inputs the check groups give a run: audio inputs fed from the seed,
// and changes of inputs and settings at the cuts, all drawn so that they
// depend on the seed, the pin and the clock alone (every instance and every
// repetition of a run gets the same).
#pragma once

#include <cstdint>
#include <string>

#include "pin_values.h"
#include "run_rig.h"

namespace validator {

// Audio inputs: samples of the range, drawn per pin and block.
SampleFill SeededSamples(uint64_t seed, Range range);

// At every cut, one input or setting of the instance takes a value of the
// range (status ST_CHANGED); drawn per clock, so that every instance gets
// the same change.
void ChangeOneValueAtEachCut(RunRig& rig, uint64_t seed, Range range);

}  // namespace validator
