// The echo of a panel's own writes in the host's three modes, the quiet of
// writes that change nothing (bits compared, so NaN too), notification of
// changes from outside, and the bound on an exchange that never settles.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "echo_modes.h"
#include "panel_test_util.h"

using namespace vxhost;
using namespace paneltest;
using vxtest::EchoModeName;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

Instance& Open(Host& host, EchoMode mode) {
    Instance& p = host.AddInstance(PanelFixturePath(), "p");
    p.Panel().SetEchoMode(mode);
    p.Panel().Open(true);  // restored: no pin added, nothing written
    return p;
}

struct EchoCase {
    const char* what;
    EchoMode mode;
    int32_t pin;
    float value;
    std::vector<std::pair<int32_t, float>> expect;  // pin, value (bits compared)
    std::vector<int32_t> changes;                   // panel indices reported, in order
};

TEST(PanelEcho, EachModeReportsOwnWritesAsItSays) {
    const EchoCase cases[] = {
        // Level 3: the panel writes Mirror 6 and Level 3 again (no change).
        {"level", EchoMode::None, LEVEL, 3.0f, {{LEVEL, 3.0f}, {MIRROR, 6.0f}}, {LEVEL}},
        {"level", EchoMode::DuringWrite, LEVEL, 3.0f, {{LEVEL, 3.0f}, {MIRROR, 6.0f}},
         {LEVEL, MIRROR}},
        {"level", EchoMode::AfterWrite, LEVEL, 3.0f, {{LEVEL, 3.0f}, {MIRROR, 6.0f}},
         {LEVEL, MIRROR}},
        // Steps 5: written back as 6; each report of it brings one more, up to 10.
        {"steps", EchoMode::None, STEPS, 5, {{STEPS, 6}}, {STEPS}},
        {"steps", EchoMode::DuringWrite, STEPS, 5, {{STEPS, 10}},
         {STEPS, STEPS, STEPS, STEPS, STEPS, STEPS}},
        {"steps", EchoMode::AfterWrite, STEPS, 5, {{STEPS, 10}},
         {STEPS, STEPS, STEPS, STEPS, STEPS, STEPS}},
        // NaN: Mirror becomes NaN once; Level's rewrite of the same NaN is no
        // change, or the panel would be told again and again.
        {"nan", EchoMode::DuringWrite, LEVEL, kNaN, {{LEVEL, kNaN}, {MIRROR, kNaN}},
         {LEVEL, MIRROR}},
        {"nan", EchoMode::AfterWrite, LEVEL, kNaN, {{LEVEL, kNaN}, {MIRROR, kNaN}},
         {LEVEL, MIRROR}},
    };
    for (const EchoCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " / " + EchoModeName(c.mode));
        Host host;
        Instance& p = Open(host, c.mode);
        host.SetPanelValue("p", c.pin, c.value);
        for (const auto& [pin, value] : c.expect)
            EXPECT_EQ(FloatBits(host.GetPanelValue("p", pin)), FloatBits(value)) << "pin " << pin;
        EXPECT_EQ(Changes(host, p), c.changes);
        EXPECT_EQ(p.Panel().PinChangedCount(), static_cast<int64_t>(c.changes.size()));
        // The module counted what the host counted.
        EXPECT_EQ(Numbers(LastReport(host, p, "chg")).at(2),
                  static_cast<int64_t>(c.changes.size()));
    }
}

// Position of the first transcript entry that matches.
template <class Match>
size_t Find(const Transcript& t, Match match) {
    const auto& entries = t.Entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (match(entries[i])) return i;
    return entries.size();
}

TEST(PanelEcho, DuringWriteReportsInsideTheWriteAfterWriteOnceTheCallReturned) {
    for (EchoMode mode : {EchoMode::DuringWrite, EchoMode::AfterWrite}) {
        SCOPED_TRACE(EchoModeName(mode));
        Host host;
        Open(host, mode);
        host.GetTranscript().Clear();
        host.SetPanelValue("p", LEVEL, 3.0);
        const Transcript& t = host.GetTranscript();
        const size_t write = Find(t, [](const TranscriptEntry& e) {
            return e.kind == EntryKind::PanelRequest && e.opcode == HG_SET_VALUE &&
                   e.index == MIRROR;
        });
        const size_t echo = Find(t, [](const TranscriptEntry& e) {
            return e.kind == EntryKind::PanelDispatch && e.opcode == GO_PIN_CHANGED &&
                   e.index == MIRROR;
        });
        // The unchanged rewrite of Level that follows the Mirror write.
        const size_t rewrite = Find(t, [](const TranscriptEntry& e) {
            return e.kind == EntryKind::PanelRequest && e.opcode == HG_SET_VALUE &&
                   e.index == LEVEL;
        });
        ASSERT_LT(rewrite, t.Entries().size());
        ASSERT_LT(echo, t.Entries().size());
        EXPECT_LT(write, echo);
        if (mode == EchoMode::DuringWrite) EXPECT_LT(echo, rewrite);
        else EXPECT_GT(echo, rewrite);
    }
}

TEST(PanelEcho, OutsideWritesNotifyOnlyWhenTheBitsChange) {
    for (EchoMode mode : vxtest::kEchoModes) {
        SCOPED_TRACE(EchoModeName(mode));
        Host host;
        Instance& p = Open(host, mode);
        host.SetPanelValue("p", STEPS, 20);  // above 10: no write back
        host.SetPanelValue("p", STEPS, 20);
        host.SetPanelValue("p", "Steps", "20");
        host.SetPanelValue("p", GUI_2_DSP, 0.25);  // its default
        EXPECT_EQ(Changes(host, p), std::vector<int32_t>{STEPS});
        // Outputs can be moved from outside too.
        host.SetPanelValue("p", MIRROR, -1.0);
        EXPECT_EQ(Changes(host, p), (std::vector<int32_t>{STEPS, MIRROR}));
        // Pins of the panel alone set through SetPinValue are panel writes.
        host.SetPinValue("p", "Steps", 30.0);
        EXPECT_EQ(Changes(host, p).back(), STEPS);
        EXPECT_EQ(host.GetPanelWord("p", "Steps"), 30u);
    }
}

TEST(PanelEcho, AnExchangeThatNeverSettlesStopsWithAnEchoLoopError) {
    for (EchoMode mode : {EchoMode::DuringWrite, EchoMode::AfterWrite}) {
        SCOPED_TRACE(EchoModeName(mode));
        HostConfig config;
        config.max_panel_notifications = 50;
        Host host(config);
        Instance& p = Open(host, mode);
        // Enabled is written back negated on every report.
        try {
            host.SetPanelValue("p", ENABLED, 0.0);
            ADD_FAILURE() << "no error";
        } catch (const HostError& e) {
            EXPECT_NE(std::string(e.what()).find("echo loop"), std::string::npos) << e.what();
        }
        EXPECT_EQ(p.Panel().PinChangedCount(), 50);
        // The next action starts a new count.
        host.SetPanelValue("p", STEPS, 20);
        EXPECT_EQ(p.Panel().PinChangedCount(), 51);
    }
    // Without echo the panel writes once and is not told.
    Host host;
    Instance& p = Open(host, EchoMode::None);
    host.SetPanelValue("p", ENABLED, 0.0);
    EXPECT_EQ(host.GetPanelWord("p", "Enabled"), 1u);
    EXPECT_EQ(p.Panel().PinChangedCount(), 1);
}

}  // namespace
