// The compare_gate deliverable through our host: identity and pins, the
// match truth table (NaN, infinities, tolerances at and below 0), exact gate
// sequences in both gate modes, status reports at the samples of the gate's
// edges, and its status / idle / sleep conversation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "declared_pins.h"
#include "module_rig.h"
#include "noise.h"
#include "sleep_protocol.h"
#include "vx_host/vx_host.h"

namespace {

using vxtest::ModuleRig;

const char kGate[] = "compare_gate.vxm";
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t kGatePin = 3;  // audio-side index of "Gate"

TEST(CompareGate, IdentityAndPinsAsTheHostSeesThem) {
    const vxhost::ModuleDescription d = vxhost::DescribeModule(vxtest::ModulePath(kGate));
    EXPECT_EQ(d.identity.name, "MW_RizedUzuv");
    EXPECT_EQ(d.identity.id, "MW_RizedUzuv 1.4+");
    EXPECT_EQ(d.identity.about, "MW_RizedUzuv v1.4");
    EXPECT_EQ(d.identity.sdk_version, 2230);
    EXPECT_EQ(d.identity.flags, 0);
    vxtest::ExpectPins(d.pins, {
        {"Input A", DR_IN, DT_FSAMPLE, "0", nullptr},
        {"Input B", DR_IN, DT_FSAMPLE, "0", nullptr},
        {"Match Tolerance", DR_IN, DT_FSAMPLE, "0.00001", nullptr},
        {"Gate", DR_OUT, DT_FSAMPLE, "0", nullptr},
        {"Gate Mode", DR_SETTING, DT_CHOICE, "0", "On/Off, Trigger"},
        {"Match Mode", DR_SETTING, DT_CHOICE, "0", "A EQ B,A GT B,A GE B"},
    });

    vxtest::ExpectAudioSideOnly(kGate, 2230);  // the version written for every index
}

struct Sample {
    float a, b, t;
    bool eq, gt, ge;  // expected match in each mode
    const char* why;
};

// Runs one sample per row through the gate in On/Off mode and returns the
// gate values. Events cut the block, so that calls start inside it too.
std::vector<float> GateOf(const std::vector<Sample>& rows, const char* match_mode) {
    ModuleRig rig(kGate);
    rig.Set("Match Mode", match_mode);
    std::vector<float> a, b, t;
    for (const Sample& s : rows) {
        a.push_back(s.a);
        b.push_back(s.b);
        t.push_back(s.t);
    }
    rig.Feed("Input A", a);
    rig.Feed("Input B", b);
    rig.Feed("Match Tolerance", t);
    rig.Record("Gate");
    rig.host.Start();
    for (uint32_t clock : {3u, 7u, 8u, 15u})
        rig.host.QueueEvent("m", {clock, ET_PIN_UPDATE, ST_STATIC, 0, 4, nullptr});  // "Gate Mode"
    rig.host.Run(int64_t(rows.size()));
    return rig.Out("Gate");
}

TEST(CompareGate, MatchTruthTable) {
    const float tol = 0.000001f;  // the default 0.00001 V
    const std::vector<Sample> rows = {
        {0.3f, 0.3f, tol, true, false, true, "equal"},
        {0.3f, 0.3000005f, tol, true, false, false, "within the tolerance"},
        {0.3f, 0.3000025f, tol, false, false, false, "outside the tolerance"},
        {0.5f, 0.3f, tol, false, true, true, "greater"},
        {0.5f, 0.25f, 0.25f, true, true, true, "|a - b| exactly the tolerance: a match"},
        {0.25f, 0.5f, 0.25f, true, false, false, "the same tie with A below B"},
        {0.5f, 0.25f, std::nextafter(0.25f, 0.0f), false, true, true,
         "tolerance a step under the difference"},
        {1.0f, 0.75f, 0.25f, true, true, true, "tie, 1 - 0.75 is exact too"},
        {0.1f, 0.1000001f, 0.0f, false, false, false, "tolerance 0: exact only"},
        {0.1f, 0.1f, 0.0f, true, false, true, "tolerance 0, equal"},
        {0.1f, 0.1f, -0.0f, true, false, true, "tolerance -0 is 0"},
        {0.1f, 0.1f, -tol, false, false, true, "negative tolerance never matches"},
        {kInf, kInf, 0.0f, true, false, true, "equal infinities, tolerance 0"},
        {-kInf, -kInf, 0.0f, true, false, true, "equal negative infinities"},
        {kInf, kInf, tol, false, false, true, "inf - inf is NaN: no match within a tolerance"},
        {kInf, -kInf, 0.0f, false, true, true, "unequal infinities"},
        {1.0f, -1.0f, kInf, true, true, true, "an infinite tolerance takes any finite pair"},
        {kInf, 1.0f, 0.0f, false, true, true, "infinity is greater"},
        {-kInf, 1.0f, 0.0f, false, false, false, "minus infinity is smaller"},
        {kNaN, kNaN, 0.0f, false, false, false, "NaN never matches"},
        {kNaN, 0.3f, 1.0f, false, false, false, "NaN in A"},
        {0.3f, kNaN, 1.0f, false, false, false, "NaN in B"},
        {0.3f, 0.3f, kNaN, false, false, true, "NaN tolerance (GT and GE ignore it)"},
        {-0.0f, 0.0f, 0.0f, true, false, true, "-0 equals 0"},
    };
    const struct {
        const char* mode;
        bool Sample::*match;
    } modes[] = {{"A EQ B", &Sample::eq}, {"A GT B", &Sample::gt}, {"A GE B", &Sample::ge}};
    for (const auto& m : modes) {
        const std::vector<float> gate = GateOf(rows, m.mode);
        ASSERT_EQ(gate.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(gate[i], rows[i].*m.match ? 1.0f : 0.0f) << m.mode << ": " << rows[i].why;
        }
    }
}

TEST(CompareGate, ExactGateSequencesInBothGateModes) {
    // A against B = 0.2, "A GE B": matches at samples 2-4, 6, 9-11. On/Off
    // follows the match; Trigger gives one sample at the start of each run,
    // a run needing a non-matching sample before it starts again.
    const std::vector<float> a = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.5f, 0.1f,
                                  0.0f, 0.2f, 0.2f, 0.9f, -0.3f, 0.0f};
    const std::vector<float> on_off = {0, 0, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0};
    const std::vector<float> trigger = {0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0};
    for (const char* gate_mode : {"On/Off", "Trigger"}) {
        SCOPED_TRACE(gate_mode);
        ModuleRig rig(kGate, vxtest::RigConfig(44100.0f, 5));  // edges across blocks
        rig.Set("Match Mode", "A GE B");
        rig.Set("Gate Mode", gate_mode);
        rig.Set("Input B", 2.0);
        rig.Feed("Input A", a);
        rig.Record("Gate");
        rig.host.Run(int64_t(a.size()));
        EXPECT_EQ(rig.Out("Gate"), std::string(gate_mode) == "On/Off" ? on_off : trigger);
    }
}

TEST(CompareGate, MatchModeChangedWhileTheInputsStreamTakesEffectAtOnce) {
    // A alternates 0.2, 0.3 against B = 0.2, one block of 4 samples per
    // mode: A GT B, then back to A EQ B, then A GE B, then A EQ B again.
    std::vector<float> a;
    for (int i = 0; i < 16; ++i) a.push_back(i % 2 == 0 ? 0.2f : 0.3f);
    ModuleRig rig(kGate, vxtest::RigConfig(44100.0f, 4));
    rig.Set("Match Mode", "A GT B");
    rig.Set("Input B", 2.0);
    rig.Feed("Input A", a);
    rig.Record("Gate");
    rig.host.Run(4);
    for (const char* mode : {"A EQ B", "A GE B", "A EQ B"}) {
        rig.Set("Match Mode", mode);
        rig.host.Run(4);
    }
    EXPECT_EQ(rig.Out("Gate"),
              std::vector<float>({0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0}));
}

TEST(CompareGate, StatusReportsAreTheGateEdgesEachAtItsOwnClock) {
    // Noise against 0 in every match and gate mode, in blocks of 37 cut by
    // extra status events: every change of the recorded gate (from 0 before
    // the first sample) has one ST_CHANGED report stamped with its sample,
    // and there are no others.
    const size_t n = 500;
    for (const char* match_mode : {"A EQ B", "A GT B", "A GE B"}) {
        for (const char* gate_mode : {"On/Off", "Trigger"}) {
            SCOPED_TRACE(std::string(match_mode) + ", " + gate_mode);
            ModuleRig rig(kGate, vxtest::RigConfig(44100.0f, 37));
            rig.Set("Match Mode", match_mode);
            rig.Set("Gate Mode", gate_mode);
            // Coarse noise, so that "A EQ B" matches now and then too.
            std::vector<float> a = vxtest::Noise(n);
            for (float& v : a) v = std::round(v * 3.0f) / 3.0f;
            rig.Feed("Input A", a);
            rig.Set("Match Tolerance", 0.0);
            rig.Record("Gate");
            rig.host.Start();
            for (uint32_t clock : {5u, 9u, 60u, 61u, 200u}) {
                VxEvent e{clock, ET_PIN_UPDATE, ST_STATIC, 0, 1, nullptr};  // "Input B"
                rig.host.QueueEvent("m", e);
            }
            rig.host.Run(int64_t(n));

            const std::vector<float>& gate = rig.Out("Gate");
            std::vector<uint32_t> edges;
            for (size_t i = 0; i < gate.size(); ++i)
                if (gate[i] != (i == 0 ? 0.0f : gate[i - 1])) edges.push_back(uint32_t(i));
            ASSERT_GT(edges.size(), 10u);

            std::vector<uint32_t> stamps;
            for (const vxhost::TranscriptEntry& e : rig.Requests(HM_PIN_STATUS)) {
                EXPECT_EQ(e.index, kGatePin);
                EXPECT_EQ(e.value, ST_CHANGED);
                stamps.push_back(uint32_t(e.ptr));
            }
            EXPECT_EQ(stamps, edges);
        }
    }
}

TEST(CompareGate, StatusIdleAndSleep) {
    using vxtest::NeverSleeps;
    using vxtest::SleepAfter;
    const vxtest::SleepCase cases[] = {
        {"static inputs that match hold the gate open: no sleep", 64,
         [](ModuleRig& rig) { rig.host.Run(640); }, "Input A", 0, {}, NeverSleeps()},
        {"static inputs that do not match: a block of closed gate, then sleep", 64,
         [](ModuleRig& rig) {
             rig.Set("Input A", 1.0);
             rig.host.Run(640);
         },
         "Input A", 0, {}, SleepAfter(64)},
        {"trigger on a static match: one open sample, then a block closed", 64,
         [](ModuleRig& rig) {
             rig.Set("Gate Mode", "Trigger");
             rig.host.Run(640);
         },
         "Input A", 0, {}, SleepAfter(65)},
        {"closed for long already when A stops streaming: the first idle call sleeps", 64,
         [](ModuleRig& rig) {
             rig.Set("Input B", 1.0);
             rig.Feed("Input A", std::vector<float>(100, 0.5f));
             rig.host.Run(640);
         },
         "Input A", 100, {}, SleepAfter(1)},
        {"open until A stops streaming: a block of closed gate from there", 50,
         [](ModuleRig& rig) {
             rig.Set("Input B", 1.0);
             rig.Feed("Input A", std::vector<float>(130, 0.1f));
             rig.host.Run(640);
         },
         "Input A", 130, {}, SleepAfter(50)},
        {"Match Mode changed while nothing streams: the idle function tests A GT B", 64,
         [](ModuleRig& rig) {
             rig.host.Run(256);
             rig.Set("Match Mode", "A GT B");  // 0 > 0 fails: the gate closes
             rig.host.Run(640);
         },
         "Match Mode", 256, {}, SleepAfter(64)},
        {"streaming input: never sleeps", 64,
         [](ModuleRig& rig) {
             rig.Feed("Input A", vxtest::Noise(1000));
             rig.host.Run(640);
         },
         "Input A", 0, {}, NeverSleeps()},
    };
    for (const auto& c : cases) vxtest::ExpectSleepProtocol(kGate, c);
}

TEST(CompareGate, OpenedAgainItsFirstEdgeIsReportedAsAfterTheFirstOpen) {
    // A host that restarts its processing opens the comparator again while
    // its trigger has fired and its gate is open (A = B = 0 at the end of
    // the run). With the same inputs from the open on, the gate and its
    // edge reports repeat the first run: closed before the first sample,
    // the first match a trigger again.
    const size_t n = 128;
    std::vector<float> a(n, 0.0f);
    for (size_t i = 30; i < 90; ++i) a[i] = 0.5f;
    a.insert(a.end(), a.begin(), a.end());
    for (const char* gate_mode : {"On/Off", "Trigger"}) {
        SCOPED_TRACE(gate_mode);
        ModuleRig rig(kGate, vxtest::RigConfig(44100.0f, 64));
        rig.Set("Gate Mode", gate_mode);
        rig.Feed("Input A", a);
        rig.Record("Gate");
        rig.RunOpenedTwice(int64_t(n));
        const std::vector<float>& gate = rig.Out("Gate");
        ASSERT_EQ(gate.size(), 2 * n);
        EXPECT_EQ(gate[0], 1.0f);
        EXPECT_EQ(std::vector<float>(gate.begin(), gate.begin() + n),
                  std::vector<float>(gate.begin() + n, gate.end()));
        std::vector<uint32_t> first, second;
        for (const vxhost::TranscriptEntry& e : rig.Requests(HM_PIN_STATUS))
            (e.clock < n ? first : second).push_back(uint32_t(e.ptr) % n);
        EXPECT_EQ(second, first);
        EXPECT_EQ(first.front(), 0u) << "the edge at the first sample";
    }
}

}  // namespace
