// program_change_pulse, a deliverable of the older interface, driven through
// our host: its pulse at each program change, its status reports, and when
// it asks to sleep.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "legacy_rig.h"
#include "module_rig.h"

namespace {

using vxtest::ModuleRig;
using legacy_test::Effects;
using legacy_test::ProgramChange;
using legacy_test::Reports;

TEST(ProgramChangePulse, IdentityAndPin) {
    const vxhost::ModuleDescription d =
        vxhost::DescribeModule(vxtest::ModulePath("program_change_pulse.vxp"));
    EXPECT_TRUE(d.identity.legacy);
    EXPECT_EQ(d.identity.name, "Patch Pulse");
    EXPECT_EQ(d.identity.id, "GV-Patch Pulse");
    const std::string about = d.identity.about;
    EXPECT_EQ(about.rfind("Patch Pulse v1.0\n", 0), 0u);
    const std::string tail =
        "\n\nThis module simply sends out an impulse\nwhenever there is a patch (program) change.";
    EXPECT_EQ(about.substr(about.size() - tail.size()), tail);
    ASSERT_EQ(d.pins.size(), 1u);
    EXPECT_EQ(d.pins[0].name, "Impulse");
}

// One 5 V sample at each program change, at its own clock even inside a
// block; 0 elsewhere. Reported streaming at open and at each change. The
// host hands an event over only when its clock comes, so between changes the
// module runs out one whole block after the pulse's call and sleeps; the
// next change wakes it.
TEST(ProgramChangePulse, PulsesAtEachProgramChange) {
    ModuleRig rig("program_change_pulse.vxp", vxtest::RigConfig(44100.0f, 64));
    rig.Record("Impulse");
    rig.host.Start();
    ProgramChange(rig, 100);
    ProgramChange(rig, 300);
    rig.host.Run(640);
    const std::vector<float>& out = rig.Out("Impulse");
    ASSERT_EQ(out.size(), 640u);
    EXPECT_EQ(out[100], 0.5f);
    EXPECT_EQ(out[300], 0.5f);
    // Where the module ran: [0, 128) and [300, 384). (While it sleeps the host
    // leaves its buffer as it was.)
    for (uint32_t k = 0; k < 128; ++k) {
        if (k != 100) {
            ASSERT_EQ(out[k], 0.0f) << k;
        }
    }
    for (uint32_t k = 301; k < 384; ++k) ASSERT_EQ(out[k], 0.0f) << k;
    std::vector<uint32_t> streaming;
    for (const auto& r : Reports(rig))
        if (r.first == ST_STREAMING) streaming.push_back(r.second);
    EXPECT_EQ(streaming, (std::vector<uint32_t>{0, 100, 300}));
    // The pulse's calls run [100, 128) and [300, 320); the whole blocks that
    // follow, [128, 192) and [320, 384), ask to sleep.
    std::vector<uint32_t> sleeps;
    for (const auto& e : rig.Requests(HM_SLEEP)) sleeps.push_back(e.clock);
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{128, 320}));
}

// When it asks to sleep: after the call that carries a pulse (the call at
// open carries a pulse of 0 V) it runs out one whole block, and asks to
// sleep at the end of that block's call; a change on a block boundary starts
// a call of its own. Each pulse's call reports the output changed after the
// streaming report of its change.
TEST(ProgramChangePulse, SleepsAfterOneWholeBlockPastEachPulse) {
    const struct {
        const char* why;
        std::vector<uint32_t> changes;
        std::vector<uint32_t> sleeps;  // clocks of the calls that ask
    } cases[] = {
        {"no change: the call at open, then [64, 128)", {}, {64}},
        {"a change inside a block", {100}, {128}},
        {"a change on a block boundary", {128}, {64, 192}},
        {"two changes", {100, 300}, {128, 320}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ModuleRig rig("program_change_pulse.vxp", vxtest::RigConfig(44100.0f, 64));
        rig.Record("Impulse");
        rig.host.Start();
        for (uint32_t clock : c.changes) ProgramChange(rig, clock);
        rig.host.Run(640);
        std::vector<uint32_t> sleeps;
        for (const auto& e : rig.Requests(HM_SLEEP)) sleeps.push_back(e.clock);
        EXPECT_EQ(sleeps, c.sleeps);
        const auto reports = Reports(rig);
        for (size_t i = 0; i < reports.size(); ++i) {
            if (reports[i].first != ST_STREAMING) continue;
            ASSERT_LT(i + 1, reports.size());
            EXPECT_EQ(reports[i + 1].first, ST_CHANGED) << "after the report at " << reports[i].second;
        }
    }
}

// A host that restarts its processing opens the module again, here asleep
// after its wind-down: with a program change at the same place after each
// open, it pulses, reports and asks to sleep as after its first open.
TEST(ProgramChangePulse, OpenedAgainItRunsAsAfterItsFirstOpen) {
    ModuleRig rig("program_change_pulse.vxp", vxtest::RigConfig(44100.0f, 64));
    rig.Record("Impulse");
    rig.host.Start();
    ProgramChange(rig, 100);
    rig.host.Run(256);
    rig.host.Reopen("m");
    ProgramChange(rig, 356);
    rig.host.Run(256);
    const std::vector<float>& out = rig.Out("Impulse");
    ASSERT_EQ(out.size(), 512u);
    EXPECT_EQ(out[356], 0.5f);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 192),
              std::vector<float>(out.begin() + 256, out.begin() + 448));
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> first, second;
    for (const auto& [opcode, value, clock] : Effects(rig))
        (clock < 256 ? first : second).emplace_back(opcode, value, clock % 256);
    EXPECT_EQ(second, first);
    EXPECT_FALSE(first.empty());
}

}  // namespace
