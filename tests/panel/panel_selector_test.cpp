// panel_selector: its scenarios through our host in the three echo modes,
// the invariant that the output always equals the chosen input, its Choice
// list (numbers of the inputs, or a list of the pin's own, kept whole), and
// the idle ticks it asks for where the host executable is loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "panel_harness.h"
#include "vx_host/library.h"

namespace {

using namespace panel_test;

// Panel indexes; input i is pin i + 3.
enum Selector { OUT, CHOICE, RTL, IN0, IN1, IN2 };

HarnessOptions Inputs(int32_t n, bool host_executable = true) {
    HarnessOptions options;
    options.repeat_count = n;  // n inputs and the spare
    options.host_executable = host_executable;
    return options;
}

const Scenario kScenarios[] = {
    {"choice_list_numbers_two_inputs", "panel_selector", false,
     {ExpectList(CHOICE, "0,1"), ExpectIdle(true), Expect(RTL, 0.0f)}, Inputs(2)},
    {"choice_list_without_inputs", "panel_selector", false, {ExpectList(CHOICE, "0")}, Inputs(0)},
    {"no_idle_ticks_without_the_host_executable", "panel_selector", false,
     {ExpectIdle(false), ExpectList(CHOICE, "0,1,2")}, Inputs(3, false)},
    {"pull_on_choice_change", "panel_selector", false,
     {
         Set(IN0, 1.5), Expect(OUT, 1.5f),
         Set(IN1, 2.5), Expect(OUT, 1.5f),  // not chosen: nothing passes
         Set(CHOICE, 1), Expect(OUT, 2.5f), Expect(IN0, 1.5f), Expect(IN1, 2.5f),
         Set(IN1, -4.0), Expect(OUT, -4.0f),
     },
     Inputs(3)},
    {"push_on_choice_change", "panel_selector", false,
     {
         Set(RTL, 1), Set(IN2, 7.0),
         Set(OUT, 3.5), Expect(IN0, 3.5f),  // the output passes into input 0
         Set(CHOICE, 1), Expect(IN0, 0.0f), Expect(IN1, 3.5f), Expect(IN2, 0.0f),
         Expect(OUT, 3.5f),
         Set(IN1, 6.0), Expect(OUT, 6.0f),  // and back, Right to Left or not
     },
     Inputs(3)},
    {"restored_instance_pushes_at_initialise", "panel_selector", true,
     {
         Preset(RTL, 1), Preset(CHOICE, 1), Preset(OUT, 2.0), Preset(IN0, 5.0), Preset(IN2, 6.0),
         Expect(IN0, 0.0f), Expect(IN1, 2.0f), Expect(IN2, 0.0f), Expect(OUT, 2.0f),
         ExpectList(CHOICE, "0,1,2"),
     },
     Inputs(3)},
    {"restored_instance_pulls_at_initialise", "panel_selector", true,
     {
         Preset(CHOICE, 2), Preset(OUT, 2.0), Preset(IN2, 6.0),
         Expect(OUT, 6.0f), Expect(IN2, 6.0f), Expect(IN0, 0.0f),
     },
     Inputs(3)},
    {"output_change_reaches_the_chosen_input", "panel_selector", false,
     {
         Set(CHOICE, 1), Set(OUT, 4.0), Expect(IN1, 4.0f), Expect(IN0, 0.0f),
     },
     Inputs(2)},
    {"non_chosen_change_is_not_remembered", "panel_selector", false,
     {
         Set(IN0, 1.0), Expect(OUT, 1.0f),
         Set(IN1, 5.0), Expect(OUT, 1.0f),
         // The chosen input now takes the value input 1 had: it passes.
         Set(IN0, 5.0), Expect(OUT, 5.0f),
     },
     Inputs(2)},
    {"negative_choice_selects_nothing", "panel_selector", false,
     {
         Set(IN0, 2.0), Expect(OUT, 2.0f),
         Set(CHOICE, -1), Expect(OUT, 0.0f),
         Set(IN0, 3.0), Expect(OUT, 0.0f),
         Set(OUT, 9.0), Expect(IN0, 3.0f), Expect(IN1, 0.0f),
         // Pushing on a negative choice writes 0 into every input.
         Set(RTL, 1), Set(CHOICE, 0), Expect(IN0, 9.0f), Set(CHOICE, -2),
         Expect(IN0, 0.0f), Expect(IN1, 0.0f),
     },
     Inputs(2)},
};

class SelectorScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(SelectorScenario, EndsInTheExpectedValues) { RunScenarioCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Selector, SelectorScenario,
                         ::testing::ValuesIn(InAllEchoModes(kScenarios)), ScenarioCaseName);

// The panel indexes the module wrote with HG_SET_VALUE, oldest first.
std::vector<int32_t> WrittenPins(PanelHarness& panel) {
    std::vector<int32_t> pins;
    for (const auto& e :
         panel.Host().GetTranscript().PanelRequests(panel.Instance().Id(), HG_SET_VALUE))
        pins.push_back(e.index);
    return pins;
}

// The spare copy of "Value In" (the last pin) is no input: no scenario
// writes it, whatever is pushed, pulled or passed, and it keeps the value it
// had.
TEST(SelectorSpare, NeverWrittenInAnyScenario) {
    for (const Scenario& s : kScenarios) {
        for (EchoMode mode : vxtest::kEchoModes) {
            SCOPED_TRACE(std::string(s.name) + " / " + vxtest::EchoModeName(mode));
            PanelHarness panel(ModulePath(s.deliverable), mode, s.options);
            const int32_t spare = IN0 + s.options.repeat_count;
            ASSERT_EQ(panel.Instance().PinByPanelIndex(spare + 1), -1) << "the spare is last";
            panel.Set(spare, 42.0);  // before the panel side exists: stored only
            RunScenario(s, panel);
            EXPECT_EQ(panel.Get(spare), 42.0f);
            for (int32_t pin : WrittenPins(panel)) EXPECT_NE(pin, spare);
        }
    }
}

// With the choice naming an input, the output equals that input after every
// outside change, whatever the host reports of the module's own writes.
TEST(SelectorInvariant, OutputAlwaysEqualsTheChosenInput) {
    constexpr int32_t kInputs = 4;
    for (EchoMode mode : vxtest::kEchoModes) {
        SCOPED_TRACE(vxtest::EchoModeName(mode));
        PanelHarness panel(ModulePath("panel_selector"), mode, Inputs(kInputs));
        panel.Open(false);
        std::mt19937 random(17);
        std::uniform_int_distribution<int> action(0, 9);
        std::uniform_int_distribution<int> input(0, kInputs - 1);
        // A few values only, so that values repeat and equal ones are met.
        std::uniform_int_distribution<int> value(-3, 3);
        int32_t choice = 0;
        for (int step = 0; step < 400; ++step) {
            const int a = action(random);
            if (a < 4) {
                panel.Set(IN0 + input(random), value(random) * 0.5);
            } else if (a < 7) {
                panel.Set(OUT, value(random) * 0.5);
            } else if (a < 9) {
                choice = input(random);
                panel.Set(CHOICE, choice);
            } else {
                panel.Set(RTL, step % 2);
            }
            ASSERT_EQ(vxtest::FloatBits(panel.Get(OUT)), vxtest::FloatBits(panel.Get(IN0 + choice)))
                << "step " << step << ", action " << a << ", choice " << choice;
        }
        for (int32_t pin : WrittenPins(panel)) EXPECT_NE(pin, IN0 + kInputs) << "the spare";
    }
}

// A list of the Choice pin's own is set again as it is, never replaced by
// numbers, and a list too long to read whole is left alone rather than cut.
TEST(SelectorChoiceList, OwnListIsKeptWhole) {
    std::string long_list = "first";
    for (int i = 0; long_list.size() < 1500; ++i) long_list += ",item" + std::to_string(i);
    for (const std::string& own : {std::string("Low,Mid,High"), long_list}) {
        SCOPED_TRACE(own.substr(0, 20));
        PanelHarness panel(ModulePath("panel_selector"), EchoMode::AfterWrite, Inputs(3));
        vxhost::HostPin& choice = panel.Instance().Pin(CHOICE);
        choice.panel.list_text.assign(own.begin(), own.end());
        panel.Open(true);
        EXPECT_EQ(panel.ListText(CHOICE), own);
        panel.Set(IN0, 1.0);
        panel.Set(CHOICE, 2);
        EXPECT_EQ(panel.ListText(CHOICE), own);
        EXPECT_EQ(panel.Get(OUT), 0.0f);
    }
}

// The list is read into 1024 units, terminator included: an own list of
// 1023 characters is read whole and set again at open, one of 1024 is too
// long and is not touched.
TEST(SelectorChoiceList, ReadWholeUpTo1023Characters) {
    for (const size_t length : {size_t(1023), size_t(1024)}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        std::string own = "first";
        for (int i = 0; own.size() < length; ++i) own += ",item" + std::to_string(i);
        own.resize(length);
        PanelHarness panel(ModulePath("panel_selector"), EchoMode::AfterWrite, Inputs(3));
        vxhost::HostPin& choice = panel.Instance().Pin(CHOICE);
        choice.panel.list_text.assign(own.begin(), own.end());
        panel.Open(true);
        const auto sets =
            panel.Host().GetTranscript().PanelRequests(panel.Instance().Id(), HG_SET_LIST_TEXT);
        EXPECT_EQ(sets.size(), length == 1023 ? 1u : 0u);
        EXPECT_EQ(panel.ListText(CHOICE), own);
    }
}

TEST(SelectorIdle, ShortNameOfTheHostExecutableCountsAndCloseStopsTheTicks) {
    vxhost::HostConfig config;
    config.loaded_executables = {"VANTOR~1.exe"};
    vxhost::Host host(config);
    vxhost::Instance& selector = host.AddInstance(ModulePath("panel_selector"), "s");
    host.OpenPanel("s");
    EXPECT_TRUE(selector.Panel().IdleRequested());
    EXPECT_EQ(host.Idle(), 1);
    host.CloseInstance("s");
    const auto idle = host.GetTranscript().PanelRequests(selector.Id(), HG_SET_IDLE);
    ASSERT_FALSE(idle.empty());
    EXPECT_EQ(idle.back().index, 0);
}

// Our host fixes the pin count once the panel side exists, so a fake host
// stands in for one where inputs come and go: an idle tick that finds a new
// count rebuilds the number list, a tick without a change sets nothing.
struct FakeHost {
    int32_t pin_count = 5;
    std::vector<std::string> lists_set;
};
FakeHost* g_fake = nullptr;

int32_t FakeCallback(void*, int32_t opcode, int32_t, int32_t value, void* ptr, float) {
    switch (opcode) {
    case HG_PIN_COUNT: return g_fake->pin_count;
    case HG_GET_VALUE: std::memset(ptr, 0, 4); return 0;
    case HG_GET_LIST_TEXT:
        if (value > 0 && ptr != nullptr) static_cast<char16_t*>(ptr)[0] = u'\0';
        return 1;
    case HG_SET_LIST_TEXT: g_fake->lists_set.emplace_back(static_cast<const char*>(ptr)); return 0;
    }
    return 0;
}

TEST(SelectorIdle, TickRebuildsTheListWhenTheInputCountChanged) {
    FakeHost fake;
    g_fake = &fake;
    const std::shared_ptr<vxhost::Library> library =
        vxhost::Library::Load(ModulePath("panel_selector"));
    auto* panel = static_cast<VXGuiRecord*>(library->MakeModule(0, VX_TYPE_GUI, &FakeCallback, 0));
    ASSERT_NE(panel, nullptr);
    panel->dispatcher(panel, GO_INITIALISE, 0, 0, nullptr, 0.0f);
    ASSERT_FALSE(fake.lists_set.empty());
    EXPECT_EQ(fake.lists_set.back(), "0");  // one input

    fake.lists_set.clear();
    EXPECT_EQ(panel->dispatcher(panel, GO_IDLE, 0, 0, nullptr, 0.0f), 1);
    EXPECT_TRUE(fake.lists_set.empty());

    fake.pin_count = 8;  // four inputs and the spare
    EXPECT_EQ(panel->dispatcher(panel, GO_IDLE, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(fake.lists_set, std::vector<std::string>{"0,1,2,3"});

    panel->dispatcher(panel, GO_CLOSE, 0, 0, nullptr, 0.0f);
    g_fake = nullptr;
}

}  // namespace
