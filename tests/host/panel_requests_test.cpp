// The panel side's answers to HG_ requests, driven through the panel
// fixture: values in and out by data type, texts and their ownership, list
// texts and their bounds, the pin count with repeated pins and the added
// pin, idle ticks, and the requests the host only records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_test_util.h"

using namespace vxhost;
using namespace paneltest;
using hosttest::Id;

namespace {

Instance& OpenNew(Host& host, const std::string& name = "p", int32_t repeats = 0) {
    InstanceOptions options;
    options.repeat_count = repeats;
    Instance& instance = host.AddInstance(PanelFixturePath(), name, options);
    instance.Panel().SetEchoMode(EchoMode::None);  // no reactions to own writes
    instance.Panel().Open(false);
    return instance;
}

// The word the module reads back with GetInt.
uint32_t ModuleReads(Host& host, Instance& p, int32_t pin) {
    PanelCommand(p, Id("get "), {pin});
    return static_cast<uint32_t>(Numbers(LastReport(host, p, "get")).at(0));
}

TEST(PanelRequests, InitialValuesComeFromTheDeclarations) {
    Host host;
    Instance& p = OpenNew(host);
    const struct {
        int32_t pin;
        uint32_t word;
    } cases[] = {
        {LEVEL, FloatBits(1.5f)}, {MIRROR, 0},  {MODE, 0xFFFFFFFEu},  // "-2"
        {ENABLED, 1},             {STEPS, 7},   {GUI_2_DSP, FloatBits(0.25f)},
        {DSP_2_GUI_IN, 0},        {INPUTS, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(p.Pin(c.pin).info.name);
        EXPECT_EQ(host.GetPanelWord("p", "#" + std::to_string(c.pin)), c.word);
        EXPECT_EQ(ModuleReads(host, p, c.pin), c.word);
    }
    // The constructor already reads through the host.
    EXPECT_EQ(PanelReports(host, p).front(), "made 1.5");
    PanelCommand(p, Id("gtxt"), {LABEL});
    EXPECT_EQ(LastReport(host, p, "gtxt").substr(LastReport(host, p, "gtxt").rfind(' ') + 1),
              "hello");
}

TEST(PanelRequests, ModuleWritesStoreTheWordTheirTypeTakes) {
    const struct {
        const char* what;
        int32_t pin;
        const char (&command)[5];
        int32_t argument;
        uint32_t word;
    } cases[] = {
        {"float from opt", LEVEL, "set ", FloatAsWord(-3.25f), FloatBits(-3.25f)},
        {"SetInt on a float pin sends opt 0", LEVEL, "seti", 77, FloatBits(0.0f)},
        {"int as it is", STEPS, "seti", 0x12345678, 0x12345678u},
        {"choice sign-extended from 16 bits", MODE, "seti", 0x0001FFFE, 0xFFFFFFFEu},
        {"choice 0x8000", MODE, "seti", 0x00008000, 0xFFFF8000u},
        {"choice positive", MODE, "seti", 0x00030001, 1u},
        {"bool non-zero", ENABLED, "seti", 5, 1u},
        {"bool zero", ENABLED, "seti", 0, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        Instance& p = OpenNew(host);
        PanelCommand(p, Id(c.command), {c.pin, c.argument});
        EXPECT_EQ(host.GetPanelWord("p", p.Pin(c.pin).info.name), c.word);
        EXPECT_EQ(ModuleReads(host, p, c.pin), c.word);
    }
}

TEST(PanelRequests, TextIsHostOwnedAndStaysPutUntilTheNextSet) {
    Host host;
    Instance& p = OpenNew(host);
    PanelCommand(p, Id("gtxt"), {LABEL});
    const auto first = Numbers(LastReport(host, p, "gtxt"));
    const char* address = reinterpret_cast<const char*>(static_cast<intptr_t>(first.at(0)));
    ASSERT_NE(address, nullptr);
    EXPECT_STREQ(address, "hello");

    // The pin table grows (and moves) underneath; the text does not.
    for (int i = 0; i < 64; ++i) host.AddPanelPin("p", DT_FLOAT32, DR_IN, "x" + std::to_string(i));
    PanelCommand(p, Id("gtxt"), {LABEL});
    EXPECT_EQ(Numbers(LastReport(host, p, "gtxt")).at(0), first.at(0));
    EXPECT_STREQ(address, "hello");

    PanelCommand(p, Id("text"), {LABEL}, "world");
    PanelCommand(p, Id("gtxt"), {LABEL});
    EXPECT_EQ(LastReport(host, p, "gtxt").substr(LastReport(host, p, "gtxt").rfind(' ') + 1),
              "world");
    EXPECT_EQ(host.GetPanelText("p", "Label"), "world");
    EXPECT_EQ(host.GetPin("p", "Label").value.text, "world");

    // A pin never given a text answers an empty one; an unknown pin null.
    PanelCommand(p, Id("gtxt"), {LEVEL});
    const std::string empty = LastReport(host, p, "gtxt");
    EXPECT_NE(Numbers(empty).at(0), 0);
    EXPECT_EQ(empty.back(), ' ');
    PanelCommand(p, Id("gtxt"), {999});
    EXPECT_EQ(LastReport(host, p, "gtxt"), "gtxt 0 ");
}

TEST(PanelRequests, ListTextSizeQueryThenACopyBoundedByTheCapacity) {
    // Mode's list "One=1,Two=-2,Three" is 18 units: 19 with the zero.
    const struct {
        int32_t capacity;
        const char* report;
    } cases[] = {
        {0, "glst 19 19 -1 1 "},  // no copy: the size query's answer, buffer untouched
        {1, "glst 19 19 0 1 "},
        {4, "glst 19 19 3 1 One"},
        {18, "glst 19 19 17 1 One=1,Two=-2,Thre"},
        {19, "glst 19 19 18 1 One=1,Two=-2,Three"},
        {40, "glst 19 19 18 1 One=1,Two=-2,Three"},
    };
    Host host;
    Instance& p = OpenNew(host);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        PanelCommand(p, Id("glst"), {MODE, c.capacity});
        EXPECT_EQ(LastReport(host, p, "glst"), c.report);
    }

    const struct {
        int32_t pin;
        const char* set;  // null: leave the pin's list as it is
        const char* report;
    } lists[] = {
        {MODE, "a,b", "glst 4 4 3 1 a,b"},
        {STEPS, "\xC3\xA9,x", "glst 4 4 3 1 ?,x"},  // UTF-8 e-acute is one unit
        {LEVEL, nullptr, "glst 1 1 0 1 "},          // no list: the zero alone
        {999, nullptr, "glst 0 0 -1 1 "},           // no such pin: nothing written
    };
    for (const auto& c : lists) {
        SCOPED_TRACE(c.report);
        if (c.set != nullptr) PanelCommand(p, Id("list"), {c.pin}, c.set);
        PanelCommand(p, Id("glst"), {c.pin, 10});
        EXPECT_EQ(LastReport(host, p, "glst"), c.report);
    }
    // The list goes to the host as sent, value 1000 included.
    const auto sets = host.GetTranscript().PanelRequests(p.Id(), HG_SET_LIST_TEXT);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].value, 1000);
    EXPECT_EQ(std::string(sets[0].payload.begin(), sets[0].payload.end()), "a,b");
}

TEST(PanelRequests, PinCountCountsRepeatedCopiesAndTheAddedPin) {
    for (int32_t repeats : {0, 1, 3}) {
        SCOPED_TRACE(repeats);
        Host host;
        Instance& p = OpenNew(host, "p", repeats);
        // Declared pins, the copies of "Inputs", then "Added" (AddPin answered 1).
        const int32_t count = kDeclaredPins + repeats + 1;
        EXPECT_EQ(LastReport(host, p, "init"),
                  "init 0 " + std::to_string(count) + " 1");
        ASSERT_EQ(p.PanelPinCount(), count);
        for (int32_t k = 0; k < repeats; ++k) {
            const PinInfo& copy = p.Pin(kDeclaredPins + k).info;
            EXPECT_TRUE(copy.IsRepeated());
            EXPECT_EQ(copy.panel_index, kDeclaredPins + k);
            EXPECT_EQ(copy.audio_index, -1);  // the pin lives on the panel side only
        }
        const PinInfo& added = p.Pin(count - 1).info;
        EXPECT_EQ(added.name, "Added");
        EXPECT_TRUE(added.added);
        EXPECT_EQ(added.panel_index, count - 1);
        EXPECT_EQ(added.datatype, DT_FLOAT32);
        EXPECT_EQ(added.direction, DR_OUT);
        // The audio side counts its own pins only.
        EXPECT_EQ(p.Audio().PinCountAnswer(), 3);  // "GUI 2 DSP", "DSP 2 GUI - Out", "Caption"
    }
}

TEST(PanelRequests, AddPinTakesValuePinsOnly) {
    const struct {
        int32_t datatype;
        const char* report;
    } cases[] = {
        {DT_INT32, "add 1"}, {DT_CHOICE, "add 1"}, {DT_STRING, "add 1"},
        {DT_FSAMPLE, "add 0"}, {DT_MIDI_STREAM, "add 0"}, {3, "add 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.datatype);
        Host host;
        Instance& p = OpenNew(host);
        const int32_t before = p.PanelPinCount();
        PanelCommand(p, Id("add "), {c.datatype, DR_IN}, "Extra");
        EXPECT_EQ(LastReport(host, p, "add"), c.report);
        const bool taken = std::string(c.report) == "add 1";
        ASSERT_EQ(p.PanelPinCount(), before + (taken ? 1 : 0));
        if (taken) {
            EXPECT_EQ(p.Pin(before).info.name, "Extra");
            EXPECT_EQ(p.Pin(before).info.datatype, c.datatype);
            EXPECT_EQ(p.Pin(before).panel.word, 0u);
        }
    }
}

TEST(PanelRequests, OtherRequestsAreRecordedAndAnswerZero) {
    Host host;
    Instance& p = OpenNew(host);
    PanelCommand(p, Id("misc"), {});
    EXPECT_EQ(LastReport(host, p, "misc"), "misc 0 0 0 0 0 0");
    const auto three = host.GetTranscript().PanelRequests(p.Id(), HG_REQUEST_3);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0].index, 100);
    EXPECT_EQ(three[0].value, 20);
    for (int32_t opcode : {HG_REQUEST_4, HG_REQUEST_11, HG_REQUEST_18, HG_REQUEST_19,
                           HG_REQUEST_20})
        EXPECT_EQ(host.GetTranscript().PanelRequests(p.Id(), opcode).size(), 1u)
            << PanelRequestName(opcode);

    PanelCommand(p, Id("redr"), {});
    PanelCommand(p, Id("redr"), {});
    EXPECT_EQ(p.Panel().RedrawCount(), 2);
}

TEST(PanelRequests, IdleTicksGoOnlyToPanelsThatAskedUntilTheyStop) {
    Host host;
    Instance& a = OpenNew(host, "a");
    Instance& b = OpenNew(host, "b");
    EXPECT_EQ(host.Idle(), 0);

    PanelCommand(a, Id("idle"), {1});
    EXPECT_TRUE(a.Panel().IdleRequested());
    EXPECT_EQ(host.Idle(), 1);
    EXPECT_EQ(host.Idle(), 1);
    EXPECT_EQ(PanelReports(host, a, "idle"), (std::vector<std::string>{"idle 1", "idle 2"}));
    EXPECT_TRUE(PanelReports(host, b, "idle").empty());
    for (const auto& e : host.GetTranscript().Select(EntryKind::PanelDispatch, a.Id(), GO_IDLE))
        EXPECT_EQ(e.result, 1);

    PanelCommand(a, Id("idle"), {0});
    EXPECT_EQ(host.Idle(), 0);
    EXPECT_EQ(PanelReports(host, a, "idle").size(), 2u);
}

}  // namespace
