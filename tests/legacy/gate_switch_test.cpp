// gate_switch, a deliverable of the older interface, driven through our host
// (which drives it through its single entry `main` and the older
// dispatcher): its output bit for bit against the one-line rule of the
// switch, its status reports by hand, and when it asks to sleep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "legacy_rig.h"
#include "module_rig.h"
#include "noise.h"

namespace {

using vxtest::ModuleRig;
using legacy_test::ProgramChange;
using legacy_test::Reports;

TEST(GateSwitch, IdentityAndPins) {
    const vxhost::ModuleDescription d = vxhost::DescribeModule(vxtest::ModulePath("gate_switch.vxm"));
    EXPECT_TRUE(d.identity.legacy);
    EXPECT_EQ(d.identity.name, "VC Switch");
    EXPECT_EQ(d.identity.id, "morwent Voltage Controlled Switch");
    EXPECT_EQ(d.identity.about.rfind("VC Switch module V1.3.1\n", 0), 0u);
    ASSERT_EQ(d.pins.size(), 3u);
    const char* names[] = {"Input", "Gate", "Output"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.pins[i].name, names[i]);
        EXPECT_EQ(d.pins[i].datatype, DT_FSAMPLE);
    }
    EXPECT_EQ(d.pins[2].direction, DR_OUT);
}

// Output[k] is Input[k] while Gate[k] > 0 V, else 0.0: bit for bit, on
// noise in both inputs, across blocks of several sizes.
TEST(GateSwitch, OutputIsTheGatedInput) {
    // With blocks of one or two samples a single closed-gate sample is a
    // whole block of silence: the switch must not sleep on it, since the
    // streaming gate opens again without an event to wake it.
    for (int32_t block : {1, 2, 37, 64, 256}) {
        ModuleRig rig("gate_switch.vxm", vxtest::RigConfig(44100.0f, block));
        const std::vector<float> x = vxtest::Noise(4000, 5);
        const std::vector<float> g = vxtest::Noise(4000, 6);
        rig.Feed("Input", x);
        rig.Feed("Gate", g);
        rig.Record("Output");
        rig.host.Run(4000);
        const std::vector<float>& out = rig.Out("Output");
        ASSERT_EQ(out.size(), 4000u);
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_EQ(out[k], g[k] > 0.0f ? x[k] : 0.0f) << "block " << block << " sample " << k;
    }
}

// The same rule where events cut the blocks into stretches (the host hands
// each event over at its clock, so a stretch may start inside a buffer):
// every stretch reads and writes its own samples.
TEST(GateSwitch, OutputIsTheGatedInputAcrossStretchesCutByEvents) {
    ModuleRig rig("gate_switch.vxm", vxtest::RigConfig(44100.0f, 64));
    const std::vector<float> x = vxtest::Noise(640, 7);
    const std::vector<float> g = vxtest::Noise(640, 8);
    rig.Feed("Input", x);
    rig.Feed("Gate", g);
    rig.Record("Output");
    rig.host.Start();
    for (uint32_t clock : {1u, 37u, 100u, 101u, 250u, 383u}) ProgramChange(rig, clock);
    rig.host.Run(640);
    const std::vector<float>& out = rig.Out("Output");
    ASSERT_EQ(out.size(), 640u);
    for (size_t k = 0; k < out.size(); ++k)
        ASSERT_EQ(out[k], g[k] > 0.0f ? x[k] : 0.0f) << "sample " << k;
}

// The reports of one block, by hand: each at the clock of the stretch (the
// block here starts at 0). The wrapper handles the host's status notices of
// the start (Input, then Gate) at the start of the block, and each reports
// the output changed (the first gate notice with a non-zero input); then
// come the reports the frames cause, in order.
TEST(GateSwitch, StatusReportsOfTheGate) {
    const struct {
        const char* name;
        std::vector<float> input, gate, output;
        std::vector<int32_t> statuses;  // reported while processing, in order
    } kCases[] = {
        // Gate open, Input 0, 0.3, 0.3: the second frame starts streaming.
        {"input_starts", {0.0f, 0.3f, 0.3f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.3f, 0.3f}, {ST_STREAMING}},
        // Gate falls while Input is 0.7: silent from that frame, changed once.
        {"gate_falls", {0.7f, 0.7f, 0.7f}, {1.0f, 0.0f, 0.0f}, {0.7f, 0.0f, 0.0f},
         {ST_STREAMING, ST_CHANGED}},
        // Gate below 0 V throughout: silent, nothing reported.
        {"gate_negative", {0.5f, 0.5f, 0.5f}, {-1.0f, -1.0f, -1.0f}, {0.0f, 0.0f, 0.0f}, {}},
        // Gate opens from exactly 0 V after a non-zero input: an opening.
        {"gate_opens_from_zero", {0.4f, 0.4f, 0.4f}, {0.0f, 1.0f, 1.0f}, {0.0f, 0.4f, 0.4f},
         {ST_STREAMING}},
        // Gate reopens from a negative level: that is an opening too.
        {"gate_reopens_from_negative", {0.4f, 0.4f, 0.4f}, {-1.0f, 1.0f, 1.0f}, {0.0f, 0.4f, 0.4f},
         {ST_STREAMING}},
        // Input falls to 0 with the gate open: changed.
        {"input_stops", {0.2f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.2f, 0.0f, 0.0f},
         {ST_STREAMING, ST_CHANGED}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ModuleRig rig("gate_switch.vxm", vxtest::RigConfig(44100.0f, 3));
        rig.Feed("Input", c.input);
        rig.Feed("Gate", c.gate);
        rig.Record("Output");
        rig.host.RunBlock();
        EXPECT_EQ(rig.Out("Output"), c.output);
        std::vector<int32_t> statuses;
        for (const auto& r : Reports(rig)) {
            statuses.push_back(r.first);
            EXPECT_EQ(r.second, 0u);
        }
        std::vector<int32_t> expected = {ST_CHANGED, ST_CHANGED};
        expected.insert(expected.end(), c.statuses.begin(), c.statuses.end());
        EXPECT_EQ(statuses, expected);
    }
}

// The first gate notice with a non-zero Input (the host's notice at the
// start) reports changed, the next streaming.
TEST(GateSwitch, FirstGateNoticeReportsChanged) {
    ModuleRig rig("gate_switch.vxm");
    rig.Set("Input", 3.0);
    rig.host.Run(64);
    const auto at_start = Reports(rig);
    ASSERT_EQ(at_start.size(), 2u);  // Input's notice, then Gate's
    EXPECT_EQ(at_start[0].first, ST_CHANGED);
    EXPECT_EQ(at_start[1].first, ST_CHANGED);
    rig.Set("Gate", 1.0);
    rig.host.Run(64);
    const auto reports = Reports(rig);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[2].first, ST_STREAMING);
}

// After a gate that reports its edges closes, the switch writes one whole
// block of zeros before it asks to sleep, and keeps the output silent until
// then.
TEST(GateSwitch, SleepsAfterAWholeBlockOfSilence) {
    ModuleRig rig("gate_switch.vxm", vxtest::RigConfig(44100.0f, 64));
    rig.Feed("Input", std::vector<float>(2000, 0.6f));
    rig.Set("Gate", 10.0);
    rig.Record("Output");
    rig.host.Run(100);
    rig.Set("Gate", 0.0);  // closes at 100
    for (int block = 0; block < 9; ++block) rig.host.RunBlock();
    const auto sleeps = rig.Requests(HM_SLEEP);
    ASSERT_FALSE(sleeps.empty());
    // The gate closed at 100, where blocks of 64 now start: the call
    // [100, 164) chooses the wind-down, whose block ends with [164, 228).
    const uint32_t first_sleep = sleeps.front().clock;
    EXPECT_EQ(first_sleep, 164u);
    const std::vector<float>& out = rig.Out("Output");
    for (uint32_t k = 100; k < first_sleep + 64 && k < out.size(); ++k)
        ASSERT_EQ(out[k], 0.0f) << k;
}

// Silence longer than a block that only the streaming gate or the
// streaming input ends: no event would wake a sleeping switch, so it stays
// awake and passes the input again once it returns.
TEST(GateSwitch, StaysAwakeWhileAStreamingSignalCanEndTheSilence) {
    std::vector<float> gate(1000, 1.0f), input(1000, 0.5f);
    for (size_t k = 100; k < 400; ++k) gate[k] = -1.0f;
    const struct {
        const char* why;
        bool gate_streams;  // else Gate is static open and Input falls silent
    } cases[] = {{"a streaming gate closed for 300 samples", true},
                 {"an open gate passing a streaming input silent for 300 samples", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ModuleRig rig("gate_switch.vxm", vxtest::RigConfig(44100.0f, 64));
        std::vector<float> x = input;
        if (c.gate_streams) {
            rig.Feed("Gate", gate);
        } else {
            rig.Set("Gate", 10.0);
            for (size_t k = 100; k < 400; ++k) x[k] = 0.0f;
        }
        rig.Feed("Input", x);
        rig.Record("Output");
        rig.host.Run(900);
        EXPECT_TRUE(rig.Requests(HM_SLEEP).empty());
        const std::vector<float>& out = rig.Out("Output");
        EXPECT_EQ(std::count(out.begin() + 400, out.begin() + 900, 0.5f), 500);
    }
}

// An open gate passing a static input that falls to 0: only an event can
// change the output now, so the switch winds down and sleeps after a block.
TEST(GateSwitch, AnOpenGatePassingAStaticInputSleepsOnceItFallsSilent) {
    ModuleRig rig("gate_switch.vxm", vxtest::RigConfig(44100.0f, 64));
    rig.Set("Gate", 10.0);
    rig.Set("Input", 5.0);
    rig.Record("Output");
    rig.host.Run(128);
    rig.Set("Input", 0.0);
    rig.host.Run(256);
    std::vector<uint32_t> sleeps;
    for (const auto& e : rig.Requests(HM_SLEEP)) sleeps.push_back(e.clock);
    EXPECT_EQ(sleeps, std::vector<uint32_t>{192});
    EXPECT_EQ(rig.Out("Output")[127], 0.5f);
    EXPECT_EQ(rig.Out("Output")[128], 0.0f);
}

// Silent from the start (Input 0 V, Gate closed): the first block is already
// a whole block of silence, so the switch asks to sleep in its first call,
// and only there.
TEST(GateSwitch, SilentFromTheStartSleepsAfterTheFirstBlock) {
    ModuleRig rig("gate_switch.vxm", vxtest::RigConfig(44100.0f, 64));
    rig.Record("Output");
    rig.host.Run(256);
    std::vector<uint32_t> sleeps;
    for (const auto& e : rig.Requests(HM_SLEEP)) sleeps.push_back(e.clock);
    EXPECT_EQ(sleeps, std::vector<uint32_t>{0});
    for (size_t k = 0; k < 64; ++k) ASSERT_EQ(rig.Out("Output")[k], 0.0f) << k;
}

// A gate that flickers shut at the end of each block while the input
// passes never lets the switch sleep: each closing chooses the wind-down
// anew with a fresh block to count.
TEST(GateSwitch, FlickeringGateDoesNotSleep) {
    ModuleRig rig("gate_switch.vxm", vxtest::RigConfig(44100.0f, 64));
    std::vector<float> gate(64 * 20, 1.0f);
    for (size_t k = 60; k < gate.size(); k += 64) gate[k] = gate[k + 1] = gate[k + 2] = gate[k + 3] = -1.0f;
    rig.Feed("Input", std::vector<float>(gate.size(), 0.25f));
    rig.Feed("Gate", gate);
    rig.Record("Output");
    rig.host.Run(int64_t(gate.size()) - 64);
    EXPECT_TRUE(rig.Requests(HM_SLEEP).empty());
}

// A host that restarts its processing opens the switch again, its gate
// closed and the input passing before: with the same inputs from the open
// on, it switches, reports (its first gate notice "changed" again) and asks
// to sleep as after its first open.
TEST(GateSwitch, OpenedAgainItSwitchesAndReportsAsAfterItsFirstOpen) {
    ModuleRig rig("gate_switch.vxm", vxtest::RigConfig(44100.0f, 64));
    std::vector<float> gate(256, 0.0f);
    for (size_t k = 0; k < 256; ++k) gate[k] = k % 128 < 40 ? 1.0f : 0.0f;
    rig.Set("Input", 3.0);
    rig.Feed("Gate", gate);  // streams until 256
    rig.Record("Output");
    rig.RunOpenedTwice(128);
    const std::vector<float>& out = rig.Out("Output");
    ASSERT_EQ(out.size(), 256u);
    EXPECT_EQ(out[39], 0.3f);
    EXPECT_EQ(out[40], 0.0f);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 128),
              std::vector<float>(out.begin() + 128, out.end()));
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> first, second;
    for (const auto& [opcode, value, clock] : legacy_test::Effects(rig))
        (clock < 128 ? first : second).emplace_back(opcode, value, clock % 128);
    EXPECT_EQ(second, first);
}

}  // namespace
