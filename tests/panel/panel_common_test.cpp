// The pieces the panel value modules share, on their own: the MW identity
// formats, the counting of repeating inputs, int pins, added pins, the two
// echo guards and the reading of list texts, driven through a small fake
// host that answers value, pin-count and list-text requests, records the
// pins added and the int writes, and can call back into the panel while a
// write is in progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vx_sdk2/sleeping_module.h"
#include "vx_sdk2/list_text.h"
#include "vx_sdk2/panel_gui.h"
#include "panel_identity.h"
#include "words.h"

namespace {

// ---- MW identity ----

TEST(PanelMwIdentity, FormatsNameAndVersionIntoOneBuffer) {
    const panel::MwIdentity pitch = {"MW_ViViVozuv2", "1.0", "MW_ViViVozuv2 module v1.0.1",
                                     nullptr, 2230};
    const panel::MwIdentity selector = {"MW_VozuzUvudarOzad->1", "2.0",
                                        "MW_VozuzUvudarOzad->1 module v2.0", nullptr, 2210};
    VXModuleProperties a{}, b{};
    ASSERT_EQ(panel::FillMwProperties(pitch, 0, &a), 1);
    EXPECT_STREQ(a.id, "morwent MW_ViViVozuv2 1.0+");
    EXPECT_STREQ(a.about, "MW_ViViVozuv2 module v1.0.1");
    EXPECT_EQ(a.flags, 256);
    EXPECT_EQ(a.sdk_version, 2230);

    ASSERT_EQ(panel::FillMwProperties(selector, 0, &b), 1);
    EXPECT_STREQ(b.id, "morwent MW_VozuzUvudarOzad->1 2.0+");
    EXPECT_EQ(b.sdk_version, 2210);
    // One buffer for the library: the earlier answer now reads the later text.
    EXPECT_EQ(a.id, b.id);
}

TEST(PanelMwIdentity, NameOnlyShapeEndsInABlankAndFormatsItsAbout) {
    const panel::MwIdentity logic_or = {"MW_RuvazovIv", nullptr, nullptr, "v1.0.1", 2230};
    VXModuleProperties p{};
    ASSERT_EQ(panel::FillMwProperties(logic_or, 0, &p), 1);
    EXPECT_STREQ(p.id, "morwent MW_RuvazovIv ");
    EXPECT_STREQ(p.about, "MW_RuvazovIv module v1.0.1");
}

TEST(PanelMwIdentity, CutsAnOverlongIdentifierToItsBuffer) {
    const std::string name(1000, 'N');
    const panel::MwIdentity huge = {name.c_str(), "1.0", "", nullptr, 2230};
    VXModuleProperties p{};
    ASSERT_EQ(panel::FillMwProperties(huge, 0, &p), 1);
    const std::string id = p.id;
    EXPECT_EQ(id.rfind("morwent NNN", 0), 0u);
    EXPECT_LT(id.size(), name.size());
}

// ---- Pin tables ----

struct TableVariables {
    float gain;
    int16_t choice;
    bool flag;
};

const vx::PinRow<TableVariables> kTable[] = {
    {{"Gain", DR_SETTING, DT_FLOAT32, "10", nullptr, 0x28400}, &TableVariables::gain},
    {{"Plain", DR_OUT, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
    {{"Choice", DR_IN, DT_CHOICE, nullptr, nullptr, 0xC00}, &TableVariables::choice},
    {{"Flag", DR_IN, DT_BOOLEAN, nullptr, nullptr, 0x44C}, &TableVariables::flag},
};

class TableModule : public vx::SleepFirstModule<TableVariables> {
public:
    TableModule() : vx::SleepFirstModule<TableVariables>(nullptr, 0, kTable) {}
    TableVariables& Variables() { return m_variables; }
};

TEST(PanelPinTable, DeclaresEachRowWithTheAddressOfItsOwnVariable) {
    TableModule module;
    struct Expected {
        const char* name;
        int32_t direction, datatype, flags;
        void* variable;
        const char* default_value;
    } expected[] = {
        {"Gain", DR_SETTING, DT_FLOAT32, 0x28400, &module.Variables().gain, "10"},
        {"Plain", DR_OUT, DT_FLOAT32, 0x400, nullptr, nullptr},
        {"Choice", DR_IN, DT_CHOICE, 0xC00, &module.Variables().choice, nullptr},
        {"Flag", DR_IN, DT_BOOLEAN, 0x44C, &module.Variables().flag, nullptr},
    };
    for (int32_t i = 0; i < 4; ++i) {
        VXPinProperties p;
        std::memset(&p, 0xAB, sizeof p);
        const VXPinProperties before = p;
        ASSERT_TRUE(module.GetPinProperties(i, &p)) << i;
        EXPECT_STREQ(p.name, expected[i].name);
        EXPECT_EQ(p.direction, expected[i].direction) << i;
        EXPECT_EQ(p.datatype, expected[i].datatype) << i;
        EXPECT_EQ(p.flags, expected[i].flags) << i;
        EXPECT_EQ(p.variable, expected[i].variable) << i;
        if (expected[i].default_value) {
            EXPECT_STREQ(p.default_value, expected[i].default_value);
        } else {
            EXPECT_EQ(p.default_value, nullptr) << i;
        }
        // Fields a row does not describe keep what the caller had there.
        EXPECT_EQ(p.extra, before.extra) << i;
        EXPECT_EQ(p.spare, before.spare) << i;
    }
    VXPinProperties past{};
    EXPECT_FALSE(module.GetPinProperties(4, &past));
    EXPECT_FALSE(module.GetPinProperties(-1, &past));
}

TEST(PanelPinTable, ModuleWithoutTableDeclaresNothing) {
    vx::PinsFirstModule<> module(nullptr, 0);
    VXPinProperties p{};
    EXPECT_FALSE(module.GetPinProperties(0, &p));
}

// ---- Repeating inputs ----

TEST(PanelRepeatingInputs, LeaveOutTheSpareCopy) {
    struct Case {
        int32_t fixed, pin_count, first, count;
    } cases[] = {
        {1, 2, 1, 0},  // only the spare
        {1, 5, 1, 3},  // inputs 1, 2, 3 and the spare 4
        {3, 6, 3, 2},  // three fixed pins, inputs 3 and 4
        {2, 1, 2, 0},  // fewer pins than the fixed ones: no input
    };
    for (const Case& c : cases) {
        const vx::RepeatingInputs r = vx::CountRepeatingInputs(c.fixed, c.pin_count);
        EXPECT_EQ(r.first, c.first) << c.fixed << " fixed, " << c.pin_count << " pins";
        EXPECT_EQ(r.count, c.count) << c.fixed << " fixed, " << c.pin_count << " pins";
    }
}

// ---- Through a fake host: the guards, int pins, added pins, repeating inputs ----

using AddedPinRequest = std::tuple<int32_t, int32_t, std::string>;  // datatype, direction, name

struct FakePanelHost {
    // Float words: HG_SET_VALUE stores the float it carries in opt.
    std::vector<uint32_t> pins = std::vector<uint32_t>(8, 0);
    int32_t writes = 0;
    // (pin, value) of every HG_SET_VALUE: an int write carries its word in value.
    std::vector<std::pair<int32_t, int32_t>> value_arguments;
    // Called inside HG_SET_VALUE, after the value is stored.
    std::function<void(int32_t pin)> during_write;
    int32_t pin_count = 0;  // the answer to HG_PIN_COUNT
    std::vector<AddedPinRequest> added;
    // (pin, text) of every HG_SET_LIST_TEXT; the index of every HG_SET_IDLE.
    std::vector<std::pair<int32_t, std::string>> lists;
    std::vector<int32_t> idle;
    // HG_GET_LIST_TEXT writes these units, as many as the capacity holds
    // (a terminator only where they have one), and answers list_answer.
    std::u16string list_units;
    int32_t list_answer = 0;
    std::vector<int32_t> list_capacities;
};
FakePanelHost* g_fake = nullptr;

int32_t FakeCallback(void*, int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) {
    switch (opcode) {
    case HG_GET_VALUE: std::memcpy(ptr, &g_fake->pins.at(index), 4); break;
    case HG_SET_VALUE:
        std::memcpy(&g_fake->pins.at(index), &opt, 4);
        g_fake->value_arguments.emplace_back(index, value);
        ++g_fake->writes;
        if (g_fake->during_write) g_fake->during_write(index);
        break;
    case HG_PIN_COUNT: return g_fake->pin_count;
    case HG_SET_LIST_TEXT:
        g_fake->lists.emplace_back(index, static_cast<const char*>(ptr));
        return 0;
    case HG_SET_IDLE: g_fake->idle.push_back(index); return 0;
    case HG_GET_LIST_TEXT: {
        g_fake->list_capacities.push_back(value);
        const size_t n = std::min(g_fake->list_units.size(), size_t(value > 0 ? value : 0));
        if (ptr != nullptr) std::memcpy(ptr, g_fake->list_units.data(), n * sizeof(char16_t));
        return g_fake->list_answer;
    }
    case HG_ADD_PIN:
        g_fake->added.emplace_back(index, value, static_cast<const char*>(ptr));
        return 0;
    }
    return 0;
}

class BusyPanel : public vx::BusyGuardedGui {
public:
    BusyPanel() : BusyGuardedGui(&FakeCallback, 0) {}
    using BusyGuardedGui::m_busy;
    using BusyGuardedGui::WritePinGuarded;
};

class FlagPanel : public vx::FlagGuardedGui {
public:
    FlagPanel() : FlagGuardedGui(&FakeCallback, 0) {}
    using FlagGuardedGui::m_updating;
    using FlagGuardedGui::ReadChange;
    using FlagGuardedGui::WriteAndRemember;
};

class PanelGuards : public ::testing::Test {
protected:
    void SetUp() override { g_fake = &host; }
    void TearDown() override { g_fake = nullptr; }
    FakePanelHost host;
};

TEST_F(PanelGuards, GuardedWriteSkipsAWriteMadeWhileItRuns) {
    BusyPanel panel;
    // A write reported back at once tries to write the twin pin again.
    host.during_write = [&](int32_t pin) {
        EXPECT_EQ(panel.m_busy, 1);
        panel.WritePinGuarded(pin + 1, 9.0f);
    };
    panel.WritePinGuarded(2, 4.5f);
    EXPECT_EQ(host.writes, 1);
    EXPECT_EQ(host.pins[2], vxtest::FloatBits(4.5f));
    EXPECT_EQ(host.pins[3], 0u);
    EXPECT_EQ(panel.m_busy, 0);

    // Held from outside, the counter blocks the write altogether.
    {
        vx::BusyScope outer(panel.m_busy);
        ASSERT_TRUE(outer.Entered());
        vx::BusyScope inner(panel.m_busy);
        EXPECT_FALSE(inner.Entered());
        panel.WritePinGuarded(4, 1.0f);
    }
    EXPECT_EQ(host.writes, 1);
    EXPECT_EQ(panel.m_busy, 0);
}

TEST_F(PanelGuards, UpdatingFlagIsClearedOnEveryWayOut) {
    FlagPanel panel;
    {
        vx::UpdatingScope first(panel.m_updating);
        EXPECT_TRUE(first.Entered());
        vx::UpdatingScope nested(panel.m_updating);
        EXPECT_FALSE(nested.Entered());
    }
    EXPECT_FALSE(panel.m_updating);
}

TEST_F(PanelGuards, OwnLastWriteIsRecognisedUntilAnotherValueArrives) {
    FlagPanel panel;
    VXGuiPin pin(3, &panel);
    float value = 0.0f;

    EXPECT_TRUE(panel.ReadChange(pin, value)) << "nothing written yet";

    panel.WriteAndRemember(3, 1.0f);
    EXPECT_FALSE(panel.ReadChange(pin, value)) << "a late report of the module's own write";
    EXPECT_FALSE(panel.ReadChange(pin, value)) << "still its own value";

    host.pins[3] = vxtest::FloatBits(2.0f);  // changed from outside
    EXPECT_TRUE(panel.ReadChange(pin, value));
    EXPECT_EQ(value, 2.0f);

    host.pins[3] = vxtest::FloatBits(1.0f);  // and back to the module's old value
    EXPECT_TRUE(panel.ReadChange(pin, value)) << "the module forgot its write after 2.0";
    EXPECT_EQ(value, 1.0f);

    // Bit for bit: -0.0 is not the 0.0 the module wrote.
    panel.WriteAndRemember(3, 0.0f);
    host.pins[3] = vxtest::FloatBits(-0.0f);
    EXPECT_TRUE(panel.ReadChange(pin, value));
}

TEST_F(PanelGuards, WriteIsRememberedBeforeTheHostSeesIt) {
    FlagPanel panel;
    bool recognised = false;
    host.during_write = [&](int32_t index) {
        VXGuiPin pin(index, &panel);
        float value;
        recognised = !panel.ReadChange(pin, value);
    };
    panel.WriteAndRemember(1, 0.25f);
    EXPECT_TRUE(recognised);
}

// ---- Int pins, added pins and repeating inputs, through the fake host ----

class AccessPanel : public vx::PanelGui {
public:
    AccessPanel() : PanelGui(&FakeCallback, 0) {}
    using PanelGui::AddPanelPins;
    using PanelGui::CurrentRepeatingInputs;
    using PanelGui::ReadIfChanged;
    using PanelGui::ReadInt;
    using PanelGui::SetIdleCalls;
    using PanelGui::SetListText;
    using PanelGui::WriteInt;
};

using PanelAccess = PanelGuards;

TEST_F(PanelAccess, IntPinsPassTheirWholeWord) {
    AccessPanel panel;
    // Read as the host stores it: a choice of -32768 sign-extended, a bool 1.
    host.pins[2] = 0xFFFF8000u;
    host.pins[3] = 1u;
    EXPECT_EQ(panel.ReadInt(2), -32768);
    EXPECT_EQ(panel.ReadInt(3), 1);
    // Written in the value argument, with the float argument 0.
    panel.WriteInt(5, -2);
    panel.WriteInt(6, 0x12345678);
    EXPECT_EQ(host.value_arguments,
              (std::vector<std::pair<int32_t, int32_t>>{{5, -2}, {6, 0x12345678}}));
    EXPECT_EQ(host.pins[5], vxtest::FloatBits(0.0f));
}

TEST_F(PanelAccess, AddsPanelPinsInTableOrder) {
    AccessPanel panel;
    const vx::AddedPin pins[] = {
        {DT_FLOAT32, DR_IN, "Spread"},
        {DT_BOOLEAN, DR_OUT, "Gate"},
        {DT_STRING, DR_IN, "Label"},
    };
    panel.AddPanelPins(pins);
    // HG_ADD_PIN carries the datatype as its index and the direction as its value.
    EXPECT_EQ(host.added, (std::vector<AddedPinRequest>{{DT_FLOAT32, DR_IN, "Spread"},
                                                        {DT_BOOLEAN, DR_OUT, "Gate"},
                                                        {DT_STRING, DR_IN, "Label"}}));
}

TEST_F(PanelAccess, RepeatingInputsFollowTheHostsCurrentPinCount) {
    AccessPanel panel;
    // One fixed output before the repeating input, as the MW logic modules.
    const struct {
        int32_t pin_count, first, count;
    } cases[] = {
        {2, 1, 0},  // only the spare copy
        {4, 1, 2},  // inputs 1 and 2, spare 3
        {9, 1, 7},  // after copies were added
    };
    for (const auto& c : cases) {
        host.pin_count = c.pin_count;
        const vx::RepeatingInputs r = panel.CurrentRepeatingInputs(1);
        EXPECT_EQ(r.first, c.first) << c.pin_count << " pins";
        EXPECT_EQ(r.count, c.count) << c.pin_count << " pins";
    }
}

TEST_F(PanelAccess, ReadIfChangedTakesOnlyADifferentValue) {
    AccessPanel panel;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float stored = 2.0f;
    const struct {
        float on_pin;
        bool taken;
        float stored_after;
    } cases[] = {
        {2.0f, false, 2.0f},  // the value stored: a late report of an own write
        {3.0f, true, 3.0f},
        {-0.0f, true, -0.0f},
        {0.0f, false, -0.0f},  // compared as numbers: 0 equals -0
        {nan, true, nan},
        {nan, true, nan},  // a NaN never equals, so it is always taken
    };
    for (const auto& c : cases) {
        host.pins[1] = vxtest::FloatBits(c.on_pin);
        EXPECT_EQ(panel.ReadIfChanged(1, stored), c.taken) << c.on_pin;
        EXPECT_EQ(vxtest::FloatBits(stored), vxtest::FloatBits(c.stored_after)) << c.on_pin;
    }
}

TEST_F(PanelAccess, ListTextAndIdleCallsGoToTheHost) {
    AccessPanel panel;
    panel.SetListText(4, "1 Volt/Oct,1 Volt/kHz");
    panel.SetListText(1, "");
    panel.SetIdleCalls(true);
    panel.SetIdleCalls(false);
    EXPECT_EQ(host.lists, (std::vector<std::pair<int32_t, std::string>>{
                              {4, "1 Volt/Oct,1 Volt/kHz"}, {1, ""}}));
    EXPECT_EQ(host.idle, (std::vector<int32_t>{1, 0}));
}

// vx::ReadListText: what the host wrote up to its first zero, and never more
// than capacity - 1 units even when the host leaves the text unterminated,
// in the system code page (Windows-1252: e-acute stays 0xE9, the euro sign
// is 0x80, a character outside it becomes '?'). The host is asked with the
// capacity as value, and its answer comes back as it is.
TEST_F(PanelAccess, ReadListTextTakesAtMostCapacityLessOneUnits) {
    const struct {
        std::u16string written;
        int32_t capacity;
        std::string text;
    } kCases[] = {
        {std::u16string(u"abc\0", 4), 10, "abc"},
        {u"abcde", 5, "abcd"},  // unterminated: the last unit is not read
        {u"abcdef", 5, "abcd"},
        {std::u16string(u"ab\0cd", 5), 10, "ab"},
        {std::u16string(u"\u00e9\u20ac\u4e00\0", 4), 10, "\xe9\x80?"},
        {u"a", 1, ""},
    };
    AccessPanel panel;
    host.list_answer = 77;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.capacity));
        host.list_units = c.written;
        host.list_capacities.clear();
        std::string text = "stale";
        EXPECT_EQ(vx::ReadListText(panel, 3, c.capacity, text), 77);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(host.list_capacities, std::vector<int32_t>{c.capacity});
    }
}

}  // namespace
