// The host's own reading of list texts and pin values.
#include "host_test_util.h"

using namespace vxhost;

TEST(EnumList, ItemsCountUpAndTakeExplicitValues) {
    EnumList l = EnumList::Parse("Off,On,Half=5, Next ,Neg=-2,After");
    ASSERT_EQ(l.items.size(), 6u);
    EXPECT_EQ(l.items[2].text, "Half");
    EXPECT_EQ(l.items[2].value, 5);
    EXPECT_EQ(l.items[3].text, "Next");
    EXPECT_EQ(l.items[3].value, 6);
    EXPECT_EQ(l.items[5].value, -1);
    EXPECT_EQ(l.ValueOf("next"), 6);
    EXPECT_EQ(l.ValueOf("6"), 6);  // an item's value, written as a number
    EXPECT_FALSE(l.ValueOf("7"));   // no item holds 7
    EXPECT_FALSE(l.ValueOf("nothing"));
    EXPECT_EQ(l.ItemFor(5)->text, "Half");
    EXPECT_EQ(l.ItemFor(4), nullptr);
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

TEST(Values, ParseByDataType) {
    PinInfo pin;
    pin.name = "p";
    pin.datatype = DT_FLOAT32;
    EXPECT_EQ(ParsePinValue(pin, " 2.5 ").number, 2.5);
    EXPECT_THROW(ParsePinValue(pin, "2.5x"), HostError);
    pin.datatype = DT_BOOLEAN;
    EXPECT_EQ(ParsePinValue(pin, "On").number, 1.0);
    EXPECT_EQ(ParsePinValue(pin, "no").number, 0.0);
    EXPECT_EQ(ParsePinValue(pin, "2").number, 1.0);
    pin.datatype = DT_INT32;
    EXPECT_EQ(ParsePinValue(pin, "-12").number, -12.0);
    pin.datatype = DT_STRING;
    EXPECT_EQ(ParsePinValue(pin, "a b").text, "a b");
    pin.datatype = DT_MIDI_STREAM;
    EXPECT_THROW(ParsePinValue(pin, "1"), HostError);
}

TEST(Values, DefaultsThatDoNotReadAreZero) {
    PinInfo pin;
    pin.datatype = DT_FLOAT32;
    pin.has_default = true;
    pin.default_text = "abc";
    EXPECT_EQ(DefaultPinValue(pin).number, 0.0);
    pin.default_text = "-3";
    EXPECT_EQ(DefaultPinValue(pin).number, -3.0);
}

TEST(Values, VariablesAreWrittenWithTheirWidths) {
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
    PinValue back;
    EXPECT_TRUE(ReadVariable(text, back));
    EXPECT_EQ(back.text, "abc");
}
