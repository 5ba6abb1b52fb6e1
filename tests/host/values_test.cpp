// The host's own reading of list texts and pin values.
#include "host_test_util.h"

using namespace vxhost;

// An item without a number takes the value before it plus one, whether that value was counted or
// given: Next follows Half=5 as 6, and After follows Neg=-2 as -1.
TEST(EnumList, ItemsCountUpAndTakeExplicitValues) {
    EnumList l = EnumList::Parse("Off,On,Half=5, Next ,Neg=-2,After");
    ASSERT_EQ(l.items.size(), 6u);
    EXPECT_EQ(l.items[2].text, "Half");
    EXPECT_EQ(l.items[2].value, 5);
    EXPECT_EQ(l.items[3].text, "Next");
    EXPECT_EQ(l.items[3].value, 6);
    EXPECT_EQ(l.items[5].value, -1);
    // The lookup ignores case: the list holds "Next", with the spaces around it dropped.
    EXPECT_EQ(l.ValueOf("next"), 6);
    EXPECT_EQ(l.ValueOf("6"), 6);  // an item's value, written as a number
    EXPECT_FALSE(l.ValueOf("7"));   // no item holds 7
    EXPECT_FALSE(l.ValueOf("nothing"));
    EXPECT_EQ(l.ItemFor(5)->text, "Half");
    // 4 lies in the gap between On (1) and Half (5); a value without its own item gives null, not
    // the nearest item.
    EXPECT_EQ(l.ItemFor(4), nullptr);
}

TEST(EnumList, ReadsListsAsModulesWriteThem) {
    using Items = std::vector<std::pair<std::string, int32_t>>;
    const struct {
        const char* text;
        Items items;
    } cases[] = {
        {"a,b,c", {{"a", 0}, {"b", 1}, {"c", 2}}},
        {"<Auto>=0,1,Step Amount=2,0.1=3", {{"<Auto>", 0}, {"1", 1}, {"Step Amount", 2}, {"0.1", 3}}},
        {" low = 5 , high", {{"low", 5}, {"high", 6}}},
        {"=4,x", {{"=4", 0}, {"x", 1}}},  // a leading "=" is text
        {"a,,b", {{"a", 0}, {"", 1}, {"b", 2}}},
        {"a,b,", {{"a", 0}, {"b", 1}}},
        {",a", {{"", 0}, {"a", 1}}},
        {"", {}},
        {"a=1.5,b", {{"a", 1}, {"b", 2}}},  // the number ends at the '.'
        {"a=x,b", {{"a", 0}, {"b", 1}}},    // no digits: 0
        {"Range 0,3", {{"Range 0", 0}, {"3", 1}}},
    };
    for (const auto& c : cases) {
        const EnumList l = EnumList::Parse(c.text);
        EXPECT_FALSE(l.is_range) << c.text;
        Items items;
        for (const EnumItem& item : l.items) items.emplace_back(item.text, item.value);
        // Comparing whole lists makes a surplus or lost item fail too: "a,b," must end after two
        // items, while the empty items of ",a" and "a,,b" each use up a value.
        EXPECT_EQ(items, c.items) << c.text;
    }
    // The lower-case word alone makes a range, even without a space or both bounds, whereas "Range
    // 0,3" above is read as two items. 0 is probed because a range from 0 to 0 would hold it.
    for (const char* empty : {"range", "range5", "range 0"}) {
        const EnumList l = EnumList::Parse(empty);
        EXPECT_TRUE(l.is_range && !l.Holds(0) && !l.Holds(-1)) << empty << " is an empty range";
    }
}

TEST(EnumList, Range) {
    EnumList l = EnumList::Parse("range 1,32");
    EXPECT_TRUE(l.is_range);
    EXPECT_EQ(l.low, 1);
    EXPECT_EQ(l.high, 32);
    EXPECT_EQ(l.ValueOf("16"), 16);
    EXPECT_FALSE(l.ValueOf("33"));
    EXPECT_TRUE(EnumList::Parse("").items.empty());
}

// The expected kind decides which field of the parsed value is compared, or that the call throws
// instead of returning a partial number, as for "2.5x".
TEST(Values, ParseByDataType) {
    enum class Expect { Number, Text, Throws };
    const struct {
        int32_t datatype;
        const char* text;
        Expect expect;
        double number;      // Expect::Number
        const char* value;  // Expect::Text
    } cases[] = {
        {DT_FLOAT32, " 2.5 ", Expect::Number, 2.5, nullptr},  // spaces around are fine
        {DT_FLOAT32, "2.5x", Expect::Throws, 0, nullptr},
        {DT_BOOLEAN, "On", Expect::Number, 1.0, nullptr},
        {DT_BOOLEAN, "no", Expect::Number, 0.0, nullptr},
        {DT_BOOLEAN, "2", Expect::Number, 1.0, nullptr},  // a number: true unless 0
        {DT_INT32, "-12", Expect::Number, -12.0, nullptr},
        {DT_STRING, "a b", Expect::Text, 0, "a b"},
        {DT_MIDI_STREAM, "1", Expect::Throws, 0, nullptr},  // a MIDI pin has no value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DataTypeName(c.datatype) + " '" + c.text + "'");
        PinInfo pin;
        pin.name = "p";
        pin.datatype = c.datatype;
        switch (c.expect) {
        case Expect::Number: EXPECT_EQ(ParsePinValue(pin, c.text).number, c.number); break;
        case Expect::Text: EXPECT_EQ(ParsePinValue(pin, c.text).text, c.value); break;
        case Expect::Throws: EXPECT_THROW(ParsePinValue(pin, c.text), HostError); break;
        }
    }
}

// A choice falls back to a value its list holds: with items 1, 2 and 4, both a missing default and
// "7" give 1, and "range 3,9" gives its low bound 3. Only an empty list leaves 0.
TEST(Values, DefaultsThatDoNotReadAreZeroOrTheFirstChoice) {
    const struct {
        int32_t datatype;
        const char* default_text;  // null: the pin declares none
        const char* list;
        double expected;
    } cases[] = {
        {DT_FLOAT32, "abc", nullptr, 0.0},
        {DT_FLOAT32, "-3", nullptr, -3.0},
        {DT_CHOICE, nullptr, "sample=1,2=2,4=4", 1.0},  // 0 is no item's value
        {DT_CHOICE, "7", "sample=1,2=2,4=4", 1.0},
        {DT_CHOICE, "4", "sample=1,2=2,4=4", 4.0},
        {DT_CHOICE, nullptr, "range 3,9", 3.0},
        {DT_CHOICE, nullptr, "", 0.0},
    };
    for (const auto& c : cases) {
        PinInfo pin;
        pin.datatype = c.datatype;
        // A null entry means that no default is declared; the flag carries this, since the text is
        // then merely empty.
        pin.has_default = c.default_text != nullptr;
        pin.default_text = c.default_text ? c.default_text : "";
        pin.extra = c.list ? c.list : "";
        EXPECT_EQ(DefaultPinValue(pin).number, c.expected)
            << (c.default_text ? c.default_text : "(none)") << " of '" << pin.extra << "'";
    }
}

TEST(Values, VariablesAreWrittenWithTheirWidths) {
    // The guards sit directly behind the variables, so a write that is too wide shows up: on a
    // little-endian machine, -3 stored as 32 bits would turn guard16 into 0xFFFF, and a flag of 1
    // stored that way would clear guard8.
    struct {
        int16_t choice;
        int16_t guard16;
        uint8_t flag;
        uint8_t guard8[3];
        const char* text;
    } v{0, 0x5555, 0, {0x55, 0x55, 0x55}, nullptr};
    HostPin choice;
    choice.info.datatype = DT_CHOICE;
    choice.info.variable = &v.choice;
    // The value goes into the pin first; WriteVariable takes only the pin and carries the value on
    // to the variable.
    StoreValue(choice, PinValue{-3, ""});
    WriteVariable(choice);
    EXPECT_EQ(v.choice, -3);
    EXPECT_EQ(v.guard16, 0x5555);
    HostPin flag;
    flag.info.datatype = DT_BOOLEAN;
    flag.info.variable = &v.flag;
    StoreValue(flag, PinValue{1, ""});
    WriteVariable(flag);
    EXPECT_EQ(v.flag, 1);
    EXPECT_EQ(v.guard8[0], 0x55);
    HostPin text;
    text.info.datatype = DT_STRING;
    text.info.variable = &v.text;
    StoreValue(text, PinValue{0, "abc"});
    WriteVariable(text);
    EXPECT_STREQ(v.text, "abc");
    // Starts out empty, so the text compared below must come from the read.
    PinValue back;
    EXPECT_TRUE(ReadVariable(text, back));
    EXPECT_EQ(back.text, "abc");
}
