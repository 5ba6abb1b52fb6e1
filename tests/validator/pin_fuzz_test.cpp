// Pin fuzz: every input and setting takes every value of its list and values
// outside it, then random values of any kind (NaN, infinities, ±1e30,
// denormals, extreme integers, odd texts) with random statuses, while the
// audio inputs carry such samples and the MIDI inputs random messages. The
// rig checks every stretch; the sanitizer build watches every access.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "pin_changes.h"
#include "pin_values.h"
#include "rig_inputs.h"
#include "run_rig.h"
#include "target.h"

using namespace validator;

namespace {

struct Counts {
    int64_t values = 0, statuses = 0, midi = 0;
};

struct ListStep {
    int32_t pin;
    int32_t value;
};

// Every value of every choice pin's list, and values just outside it.
std::deque<ListStep> ListSweep(const vxhost::Instance& m) {
    std::deque<ListStep> steps;
    for (int32_t pin : ValueInputs(m))
        if (m.Pin(pin).info.datatype == DT_CHOICE)
            for (int32_t v : ChoiceValues(m.Pin(pin).info, Range::Wild)) steps.push_back({pin, v});
    return steps;
}

void FuzzAtCut(RunRig& rig, vxhost::Instance& m, uint32_t clock, Random& random,
               std::deque<ListStep>& sweep, Counts& counts) {
    vxhost::Host& host = rig.Host();
    if (!sweep.empty()) {
        vxhost::PinValue value;
        value.number = sweep.front().value;
        ChangePin(host, m, sweep.front().pin, value, ST_CHANGED, clock);
        sweep.pop_front();
        ++counts.values;
        return;
    }
    const std::vector<int32_t> values = ValueInputs(m), audio = AudioInputs(m),
                               midi = MidiInputs(m);
    for (int32_t n = random.Between(1, 3); n > 0; --n) {
        switch (random.Below(3)) {
        case 0:
            if (values.empty()) break;
            {
                const int32_t pin = values[random.Below(uint32_t(values.size()))];
                ChangePin(host, m, pin, RandomPinValue(m.Pin(pin).info, random, Range::Wild),
                          random.Between(ST_STATIC, ST_STREAMING), clock);
                ++counts.values;
            }
            break;
        case 1: {
            // A status of any kind on any input, audio ones included.
            std::vector<int32_t> any = values;
            any.insert(any.end(), audio.begin(), audio.end());
            if (any.empty()) break;
            SendStatus(host, m, any[random.Below(uint32_t(any.size()))],
                       random.Between(ST_STATIC, ST_STREAMING), clock);
            ++counts.statuses;
            break;
        }
        default:
            for (int32_t pin : midi) {
                host.SendMidi(m.Name(), "#" + std::to_string(pin), clock,
                              RandomMidi(random, Range::Wild));
                ++counts.midi;
            }
            break;
        }
    }
}

}  // namespace

TEST(PinFuzz, EveryListValueThenRandomValuesAndStatuses) {
    struct RunSetup {
        float rate;
        int32_t block;
    };
    Counts counts;
    for (const RunSetup& s : {RunSetup{44100.0f, 64}, RunSetup{48000.0f, 37}, RunSetup{96000.0f, 256}}) {
        RunConfig config;
        config.sample_rate = s.rate;
        config.block_size = s.block;
        config.cuts_per_block = 2.0;
        const uint64_t seed = DeriveSeed(TheTarget().seed, "fuzz " + std::to_string(s.block));
        RunRig rig(TheTarget().path, config, seed);
        rig.FeedAudioInputs(SeededSamples(seed, Range::Wild));
        vxhost::Instance& m = rig.Instance(0);
        std::deque<ListStep> sweep = ListSweep(m);
        Random random(DeriveSeed(seed, "changes"));
        rig.OnCut([&](vxhost::Instance& instance, uint32_t clock) {
            FuzzAtCut(rig, instance, clock, random, sweep, counts);
        });
        rig.Run(65536);
        EXPECT_TRUE(sweep.empty()) << "the run ended before every list value was given";
    }
    std::printf("validator: pin fuzz: %lld values, %lld statuses, %lld MIDI messages\n",
                static_cast<long long>(counts.values), static_cast<long long>(counts.statuses),
                static_cast<long long>(counts.midi));
}
