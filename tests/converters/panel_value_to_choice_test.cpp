// panel_value_to_choice through our host, in each of the host's three echo
// modes, next to a list control wired to its "List" pin: the conversions of
// the passing modes as a table of scenarios with values worked out by hand,
// which writes happen, and when the list is read again; list texts longer
// than its buffers, and non-ASCII ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "converter_rig.h"
#include "echo_modes.h"

namespace {

using convtest::ConverterRig;
using vxhost::EchoMode;

enum Pin : int32_t { PASSING_MODE, FLOAT_PIN, LIST, CHOOSE_BY, CHECK, ROUNDING, UPDATE };
enum Mode { L_TO_R, R_TO_L, BOTH, L_TO_R_FB, R_TO_L_FB, BOTH_FB };
enum Rounding { TRUNCATE, ROUND_OFF, ROUND_UP };

struct Step {
    enum Kind { SET, EXPECT, WRITES } kind;
    int32_t pin;
    double value;  // EXPECT: the pin's value; WRITES: writes to pin since the last SET
};
Step Set(int32_t pin, double v) { return {Step::SET, pin, v}; }
Step Expect(int32_t pin, double v) { return {Step::EXPECT, pin, v}; }
Step Writes(int32_t pin, int n) { return {Step::WRITES, pin, double(n)}; }

struct Scenario {
    const char* name;
    const char* list;
    std::vector<Step> steps;
    // A host that reports the module's own write to "List" only after the
    // module's call makes "List" the side that changed last; scenarios that
    // convert the last side again then see the other side.
    bool any_echo = true;
};

// Settings are set first, each as its own step (nothing passes until Float
// or List changed).
const Scenario kScenarios[] = {
    {"value_round_off_checked", "zero=0,one,two,three",
     {Set(ROUNDING, ROUND_OFF), Set(FLOAT_PIN, 2.7), Expect(LIST, 3), Expect(FLOAT_PIN, 2.7),
      Writes(FLOAT_PIN, 0)}},
    {"index_with_feedback", "a,b,c",
     {Set(CHOOSE_BY, 1), Set(PASSING_MODE, L_TO_R_FB), Set(FLOAT_PIN, 7.3), Expect(LIST, 2),
      Expect(FLOAT_PIN, 2.0), Set(FLOAT_PIN, -1.0), Expect(LIST, 0), Expect(FLOAT_PIN, 0.0)}},
    {"value_both_ways_checked", "a=0,b=10,c=20",
     {Set(PASSING_MODE, BOTH_FB), Set(FLOAT_PIN, 14.0), Expect(LIST, 10), Expect(FLOAT_PIN, 10.0)}},
    {"value_both_ways_unchecked", "a=0,b=10,c=20",
     {Set(PASSING_MODE, BOTH_FB), Set(CHECK, 0), Set(FLOAT_PIN, 14.0), Expect(LIST, 14),
      Expect(FLOAT_PIN, 14.0)}},
    {"right_to_left_feedback_writes_only_float", "a=0,b=10,c=20",
     {Set(PASSING_MODE, R_TO_L_FB), Set(FLOAT_PIN, 14.0), Writes(LIST, 0), Expect(FLOAT_PIN, 10.0),
      Expect(LIST, 0)}},
    {"left_to_right_ignores_list_changes", "a=0,b=10,c=20",
     {Set(LIST, 20), Writes(FLOAT_PIN, 0), Writes(LIST, 0), Expect(FLOAT_PIN, 0.0)}},
    {"index_of_a_missing_value_is_minus_one", "a=0,b=10,c=20",
     {Set(CHOOSE_BY, 1), Set(PASSING_MODE, R_TO_L), Set(LIST, 10), Expect(FLOAT_PIN, 1.0),
      Set(LIST, 7), Expect(FLOAT_PIN, -1.0)}},
    {"rounding_change_converts_the_last_side_again", "a,b,c,d",
     {Set(CHECK, 0), Set(ROUNDING, ROUND_UP), Writes(LIST, 0), Set(FLOAT_PIN, 1.2),
      Expect(LIST, 2), Set(ROUNDING, TRUNCATE), Expect(LIST, 1), Writes(LIST, 1)},
     false},
    // Not a number converts to -2147483648: by Index that is position 0.
    {"index_of_not_a_number", "a=5,b=6",
     {Set(CHOOSE_BY, 1), Set(FLOAT_PIN, std::nan("")), Expect(LIST, 5)}},
};

class PanelValueToChoice : public ::testing::TestWithParam<EchoMode> {};

TEST_P(PanelValueToChoice, Scenarios) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        if (!s.any_echo && GetParam() == EchoMode::AfterWrite) continue;
        ConverterRig rig("panel_value_to_choice.vxm", GetParam());
        rig.Open();
        rig.AttachList(s.list);
        std::vector<size_t> writes_before(7);
        for (const Step& step : s.steps) {
            switch (step.kind) {
            case Step::SET:
                for (int32_t p = 0; p < 7; ++p) writes_before[p] = rig.Writes(p);
                rig.Set(step.pin, step.value);
                break;
            case Step::EXPECT: EXPECT_EQ(rig.Get(step.pin), float(step.value)) << step.pin; break;
            case Step::WRITES:
                EXPECT_EQ(rig.Writes(step.pin) - writes_before[step.pin], size_t(step.value))
                    << step.pin;
                break;
            }
        }
        EXPECT_LT(rig.conv.Panel().PinChangedCount(), 100);
    }
}

// A new instance adds its seven pins with their defaults and sets the lists
// of its three settings.
TEST_P(PanelValueToChoice, NewInstanceDefaultsAndLists) {
    ConverterRig rig("panel_value_to_choice.vxm", GetParam());
    rig.Open();
    const float kDefaults[] = {0, 0, 0, 0, 1, 0, 0};
    for (int32_t p = 0; p < 7; ++p) EXPECT_EQ(rig.Get(p), kDefaults[p]) << p;
    std::vector<std::string> lists;
    for (const auto& e : rig.host.GetTranscript().PanelRequests(rig.conv.Id(), HG_SET_LIST_TEXT))
        lists.emplace_back(e.payload.begin(), e.payload.end());
    EXPECT_EQ(lists, (std::vector<std::string>{"L->R,L<-R,L<->R,L->R w/FB,L<-R w/FB,L<->R w/FB",
                                               "Value,Index", "Truncate=0,Round Off,Round Up"}));
}

// "Update" on: every notice reads the list again first, so a list control
// whose list changed is followed. Off: the list is read once.
TEST_P(PanelValueToChoice, UpdateReadsTheListAtEveryNotice) {
    ConverterRig rig("panel_value_to_choice.vxm", GetParam());
    rig.Open();
    rig.AttachList("a=0,b=10");
    rig.Set(CHOOSE_BY, 1);
    rig.Set(FLOAT_PIN, 1.0);
    EXPECT_EQ(rig.Get(LIST), 10.0f);
    paneltest::PanelCommand(rig.host.GetInstance("ctl"), hosttest::Id("list"), {paneltest::MODE},
                            "a=0,b=30");
    rig.Set(FLOAT_PIN, 1.1);
    EXPECT_EQ(rig.Get(LIST), 10.0f);  // not read again
    rig.Set(UPDATE, 1);
    const size_t reads = rig.ListReads();
    rig.Set(FLOAT_PIN, 1.2);
    EXPECT_GT(rig.ListReads(), reads);
    EXPECT_EQ(rig.Get(LIST), 30.0f);
}

// Losing a wire of another pin keeps the list; losing the list's own wire
// drops it to "<NO LIST>" (value 0).
TEST_P(PanelValueToChoice, OnlyTheListWireDropsTheList) {
    ConverterRig rig("panel_value_to_choice.vxm", GetParam());
    rig.Open();
    rig.AttachList("a=7,b=8,c=9");
    rig.host.AddInstance(vxtest::ModulePath("panel_value_to_choice.vxm"), "src");
    rig.host.OpenPanel("src");
    rig.host.ConnectPanel("src.List", "conv.#3");  // "Choose by "
    rig.host.DisconnectPanel("src.List", "conv.#3");
    rig.Set(CHOOSE_BY, 1);
    rig.Set(FLOAT_PIN, 2.0);
    EXPECT_EQ(rig.Get(LIST), 9.0f);
    rig.host.DisconnectPanel("conv.List", "ctl.Mode");
    rig.Set(FLOAT_PIN, 1.0);
    EXPECT_EQ(rig.Get(LIST), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(EchoModes, PanelValueToChoice, ::testing::ValuesIn(vxtest::kEchoModes),
                         [](const auto& info) { return vxtest::EchoModeName(info.param); });

// ---- List texts longer than the buffers ----

// Items "item00000", "item00001", ... (nine characters and a comma), cut to
// exactly `units` characters.
std::string LongList(size_t units) {
    std::string text;
    for (int i = 0; text.size() < units; ++i) {
        char item[16];
        std::snprintf(item, sizeof item, "item%05d,", i);
        text += item;
    }
    text.resize(units);
    return text;
}

// The value of the last item panel_value_to_choice has read (by Index, a
// position far past the end picks the last item).
float LastItemValue(const std::string& list) {
    ConverterRig rig("panel_value_to_choice.vxm", EchoMode::DuringWrite);
    rig.Open();
    rig.AttachList(list);
    rig.Set(3, 1);  // "Choose by " Index
    rig.Set(4, 0);  // unchecked
    rig.Set(1, 5000.0);
    return rig.Get(2);
}

TEST(ListText, LongTextsKeepWholeItems) {
    // A text of up to 999 units fits (terminator included): every item, the
    // last one as far as it goes. A longer one is read to 999 units and cut
    // after the last whole item: item 99 ends at unit 999 but its comma
    // does not fit, so it is dropped.
    EXPECT_EQ(LastItemValue(LongList(998)), 99.0f);
    EXPECT_EQ(LastItemValue(LongList(999)), 99.0f);
    EXPECT_EQ(LastItemValue(LongList(1000)), 98.0f);
    EXPECT_EQ(LastItemValue(LongList(1500)), 98.0f);
}

// Reading a list asks for its size first (capacity 0, no buffer), then, for
// a text beyond its terminator, reads at most 1000 units: the capacities the
// host sees, worked out from the text's length plus its terminator.
TEST(ListText, AsksTheSizeThenReadsAtMostTheBuffer) {
    const struct {
        size_t units;
        std::vector<int32_t> capacities;
    } kCases[] = {
        {0, {0}},         // only the terminator: nothing to read
        {1, {0, 2}},      // one character
        {998, {0, 999}},  // fits with its terminator
        {999, {0, 1000}},
        {1500, {0, 1000}},  // cut to the buffer
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.units) + " units");
        ConverterRig rig("panel_value_to_choice.vxm", EchoMode::None);
        rig.Open();
        const size_t before = rig.ListReads();
        rig.AttachList(LongList(c.units));
        std::vector<int32_t> capacities;
        const auto reads = rig.host.GetTranscript().PanelRequests(rig.conv.Id(), HG_GET_LIST_TEXT);
        for (size_t i = before; i < reads.size(); ++i) capacities.push_back(reads[i].value);
        EXPECT_EQ(capacities, c.capacities);
    }
}

TEST(ListText, NonAsciiItems) {
    EXPECT_EQ(LastItemValue("\xc3\x9cnic\xc3\xb6" "de=3,\xe2\x82\xac=7"), 7.0f);
    EXPECT_EQ(LastItemValue("\xff\xfe,\x80"), 1.0f);
}

}  // namespace
