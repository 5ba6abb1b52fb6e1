// What both deliverables of the older interface (gate_switch and
// program_change_pulse) share, driven through our host: a process call
// without frames changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "legacy_rig.h"
#include "module_rig.h"
#include "noise.h"

namespace {

using vxtest::ModuleRig;
using legacy_test::Effects;
using legacy_test::ProgramChange;

// A process call with no frames, or a negative count, returns at once in
// every build: it writes no output sample and makes no request, and the run
// goes on exactly as a run without the call (outputs, reports, sleeps).
// gate_switch is cut in the middle of gated noise; program_change_pulse in
// its wind-down after a pulse, where a call that reached it would report
// again and restart its countdown.
TEST(LegacyModules, ACallWithoutFramesChangesNothing) {
    const struct {
        const char* deliverable;
        const char* output;
        std::function<void(ModuleRig&)> setup;
    } kCases[] = {
        {"gate_switch.vxm", "Output",
         [](ModuleRig& rig) {
             rig.Feed("Input", vxtest::Noise(256, 5));
             rig.Feed("Gate", vxtest::Noise(256, 6));
         }},
        {"program_change_pulse.vxp", "Impulse",
         [](ModuleRig& rig) {
             rig.host.Start();
             ProgramChange(rig, 100);
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.deliverable);
        ModuleRig straight(c.deliverable);
        c.setup(straight);
        straight.Record(c.output);
        straight.host.Run(256);

        ModuleRig rig(c.deliverable);
        c.setup(rig);
        rig.Record(c.output);
        rig.host.Run(128);
        const float* buffer = rig.host.OutputBuffer("m", c.output);
        const std::vector<float> before(buffer, buffer + 64);
        const auto effects_before = Effects(rig);
        for (int32_t frames : {0, -1, -64, INT32_MIN}) {
            rig.module.Audio().CallProcess(0, frames);
            rig.module.Audio().CallProcess(10, frames);
        }
        EXPECT_EQ(std::vector<float>(buffer, buffer + 64), before);
        EXPECT_EQ(Effects(rig), effects_before);
        rig.host.Run(128);
        EXPECT_EQ(rig.Out(c.output), straight.Out(c.output));
        EXPECT_EQ(Effects(rig), Effects(straight));
    }
}

}  // namespace
