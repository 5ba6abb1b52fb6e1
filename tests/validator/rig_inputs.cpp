/*
 * Builds the callbacks that feed a rig, with a new generator for each call seeded from the seed, a
 * name and the clock, so that no draw depends on how many came before.
 */
#include "rig_inputs.h"

#include <vector>

#include "pin_changes.h"

namespace validator {

SampleFill SeededSamples(uint64_t seed, Range range) {
    return [seed, range](uint32_t clock, int32_t pin, float* buffer, int32_t frames) {
        Random random(DeriveSeed(seed, "samples " + std::to_string(pin)) ^ clock);
        FillSamples(random, buffer, frames, range);
    };
}

void ChangeOneValueAtEachCut(RunRig& rig, uint64_t seed, Range range) {
    rig.OnCut([&rig, seed, range](vxhost::Instance& instance, uint32_t clock) {
        const std::vector<int32_t> pins = ValueInputs(instance);
        // Below(0) answers 0, which would index an empty list.
        if (pins.empty()) return;
        Random random(DeriveSeed(seed, "change") ^ clock);
        const int32_t pin = pins[random.Below(static_cast<uint32_t>(pins.size()))];
        ChangePin(rig.Host(), instance, pin, RandomPinValue(instance.Pin(pin).info, random, range),
                  ST_CHANGED, clock);
    });
}

}  // namespace validator
