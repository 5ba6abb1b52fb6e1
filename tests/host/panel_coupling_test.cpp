// Values between the two sides of one module, through the host only:
// "DSP 2 GUI - Out" becomes "DSP 2 GUI - In" on the panel, a panel write to
// a pin shared with the audio side (IO_UI_COMMUNICATION | IO_ALSO_DSP)
// reaches the audio side as ET_PIN_UPDATE, and HM_SEND_TO_GUI arrives as
// GO_DSP_MESSAGE; all of it after the block, in the order sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_test_util.h"

using namespace vxhost;
using namespace paneltest;
using hosttest::Command;
using hosttest::Id;
using vxtest::FloatAt;
using vxtest::WordAt;

namespace {

Instance& Started(Host& host) {
    Instance& p = host.AddInstance(PanelFixturePath(), "p");
    host.OpenPanel("p", true);
    host.Start();
    return p;
}

TEST(PanelCoupling, DspToGuiOutBecomesThePanelsDspToGuiInAfterTheBlock) {
    Host host;
    Instance& p = Started(host);
    Command(p, Id("d2g "), {FloatAsWord(4.5f)});
    EXPECT_EQ(host.GetPanelValue("p", DSP_2_GUI_IN), 0.0f);  // not before the block ends
    host.RunBlock();
    EXPECT_EQ(host.GetPanelValue("p", DSP_2_GUI_IN), 4.5f);
    EXPECT_EQ(LastReport(host, p, "chg"),
              "chg 8 " + std::to_string(FloatAsWord(4.5f)) + " 1");
    // The same value again is no change.
    Command(p, Id("d2g "), {FloatAsWord(4.5f)});
    host.RunBlock();
    EXPECT_EQ(p.Panel().PinChangedCount(), 1);
}

TEST(PanelCoupling, PanelWritesToASharedPinReachTheAudioSideAtTheNextBlock) {
    const struct {
        const char* what;
        bool from_module;  // the panel writes it, or the host's user does
    } cases[] = {{"module write", true}, {"outside write", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        Instance& p = Started(host);
        host.Run(3 * host.Config().block_size);
        const uint32_t clock = host.Clock();
        if (c.from_module) PanelCommand(p, Id("set "), {GUI_2_DSP, FloatAsWord(0.75f)});
        else host.SetPanelValue("p", "GUI 2 DSP", 0.75);
        host.RunBlock();
        // The audio side reports (value, status) on every status of the pin:
        // the start's ST_STATIC with the default, then the write.
        const auto reports = hosttest::Reports(host, p, Id("g2d "));
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(FloatAt(reports[0], 0), 0.25f);
        EXPECT_EQ(WordAt(reports[0], 1), ST_STATIC);
        EXPECT_EQ(FloatAt(reports[1], 0), 0.75f);
        EXPECT_EQ(WordAt(reports[1], 1), ST_CHANGED);
        const auto events = host.GetTranscript().Select(EntryKind::Event, p.Id());
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().event.type, ET_PIN_UPDATE);
        EXPECT_EQ(events.back().event.ptr, 0);  // audio-side index of "GUI 2 DSP"
        EXPECT_EQ(events.back().event.time_stamp, clock);
    }
}

TEST(PanelCoupling, TextsOnASharedPinReachTheAudioSideAndStayValid) {
    // Panel writes (the module's own and the user's) and a value set on the
    // audio side all reach the module's variable with a status event; every
    // text it was handed stays readable until the next one replaces it.
    Host host;
    Instance& p = Started(host);
    host.RunBlock();
    PanelCommand(p, Id("text"), {CAPTION}, "from the panel");
    host.RunBlock();
    host.SetPanelValue("p", "Caption", "from the user");
    host.RunBlock();
    host.SetPanelValue("p", "Caption", "and again");
    host.RunBlock();
    host.SetPinValue("p", "Caption", "from the audio side");
    host.RunBlock();
    std::vector<std::string> texts;
    for (const auto& r : hosttest::Reports(host, p, Id("cap "))) texts.emplace_back(r.begin(), r.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"none", "from the panel", "from the user",
                                               "and again", "from the audio side"}));
    EXPECT_EQ(host.GetPanelText("p", "Caption"), "from the audio side");
}

TEST(PanelCoupling, AValueSetOnTheAudioSideOfASharedPinIsSeenByThePanelAtOnce) {
    Host host;
    Instance& p = Started(host);
    host.SetPinValue("p", "GUI 2 DSP", 0.5);
    EXPECT_EQ(host.GetPanelValue("p", GUI_2_DSP), 0.5f);
    EXPECT_EQ(Changes(host, p), std::vector<int32_t>{GUI_2_DSP});
    host.RunBlock();
    // The audio side gets it once, as before there were panels.
    const auto reports = hosttest::Reports(host, p, Id("g2d "));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(FloatAt(reports[1], 0), 0.5f);
}

TEST(PanelCoupling, APanelWriteBeforeTheStartIsTheValueTheAudioSideStartsWith) {
    Host host;
    Instance& p = host.AddInstance(PanelFixturePath(), "p");
    host.OpenPanel("p", true);
    PanelCommand(p, Id("set "), {GUI_2_DSP, FloatAsWord(-2.0f)});
    host.RunBlock();
    const auto reports = hosttest::Reports(host, p, Id("g2d "));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(FloatAt(reports[0], 0), -2.0f);
    EXPECT_EQ(WordAt(reports[0], 1), ST_STATIC);
}

TEST(PanelCoupling, MessagesAndValuesArriveInTheOrderTheAudioSideSentThem) {
    Host host;
    Instance& p = Started(host);
    host.RunBlock();  // the start's 'g2d ' report reaches the panel
    Command(p, Id("d2g "), {FloatAsWord(1.0f)});
    Command(p, Id("msg "), {0x01020304});
    Command(p, Id("d2g "), {FloatAsWord(2.0f)});
    host.RunBlock();

    std::vector<std::string> seen;
    for (const std::string& r : PanelReports(host, p))
        if (r.rfind("chg", 0) == 0 || r.rfind("dsp " + std::to_string(Id("note")), 0) == 0)
            seen.push_back(r);
    const std::vector<std::string> expected = {
        "chg 8 " + std::to_string(FloatAsWord(1.0f)) + " 1",
        "dsp " + std::to_string(Id("note")) + " 4 04030201",
        "chg 8 " + std::to_string(FloatAsWord(2.0f)) + " 2",
    };
    EXPECT_EQ(seen, expected);
    const auto messages =
        host.GetTranscript().Select(EntryKind::PanelDispatch, p.Id(), GO_DSP_MESSAGE);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().index, 4);
    EXPECT_EQ(messages.back().value, Id("note"));
    EXPECT_EQ(messages.back().payload, (std::vector<uint8_t>{4, 3, 2, 1}));
}

}  // namespace
