// gate_switch and program_change_pulse, deliverables of the older interface,
// driven through our host (which drives them through their single entry
// `main` and the older dispatcher): outputs bit for bit against values
// worked out by hand or by the one-line rule of the switch, their status
// reports, and when they ask to sleep.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "module_rig.h"
#include "noise.h"

namespace {

using vxtest::ModuleRig;

// (status, clock) of every report the module made for its output, in order.
std::vector<std::pair<int32_t, uint32_t>> Reports(const ModuleRig& rig) {
    std::vector<std::pair<int32_t, uint32_t>> out;
    for (const auto& e : rig.Requests(HM_PIN_STATUS))
        out.emplace_back(e.value, static_cast<uint32_t>(e.ptr));
    return out;
}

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
    // (With blocks of one or two samples a single closed-gate sample is a
    // whole block of silence, after which the switch sleeps by design.)
    for (int32_t block : {37, 64, 256}) {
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

// After the gate closes the switch writes one whole block of zeros before it
// asks to sleep, and keeps the output silent until then.
TEST(GateSwitch, SleepsAfterAWholeBlockOfSilence) {
    ModuleRig rig("gate_switch.vxm", vxtest::RigConfig(44100.0f, 64));
    std::vector<float> gate(200, 1.0f);
    for (size_t k = 100; k < gate.size(); ++k) gate[k] = 0.0f;  // closes at 100
    rig.Feed("Input", std::vector<float>(2000, 0.6f));
    rig.Feed("Gate", gate);
    rig.Record("Output");
    for (int block = 0; block < 10; ++block) rig.host.RunBlock();
    const auto sleeps = rig.Requests(HM_SLEEP);
    ASSERT_FALSE(sleeps.empty());
    // The gate closed at 100, in the block [64, 128); the countdown of one
    // block starts with the next call and ends with [128, 192).
    const uint32_t first_sleep = sleeps.front().clock;
    EXPECT_GE(first_sleep, 128u);
    const std::vector<float>& out = rig.Out("Output");
    for (uint32_t k = 100; k < first_sleep + 64 && k < out.size(); ++k)
        ASSERT_EQ(out[k], 0.0f) << k;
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

// ---- program_change_pulse ----

void ProgramChange(ModuleRig& rig, uint32_t clock) {
    VxEvent e{};
    e.time_stamp = clock;
    e.type = ET_PROGRAM_CHANGE;
    rig.host.QueueEvent("m", e);
}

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

// ---- both deliverables ----

// The module's requests that change what the host does: its status reports
// and its requests to sleep, as (opcode, value, clock).
std::vector<std::tuple<int32_t, int32_t, uint32_t>> Effects(const ModuleRig& rig) {
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> out;
    for (const auto& e : rig.host.GetTranscript().Requests(rig.module.Id()))
        if (e.opcode == HM_PIN_STATUS || e.opcode == HM_SLEEP)
            out.emplace_back(e.opcode, e.value, e.clock);
    return out;
}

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
