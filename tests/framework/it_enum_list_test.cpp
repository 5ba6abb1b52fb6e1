// Walks list and range texts with it_enum_list and checks every item, the
// size, the searches and the integer conversion against hand-written values.
#include "vx_sdk2/it_enum_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

struct Item {
    int32_t index;
    int32_t value;
    std::u16string text;
};

struct ListCase {
    std::u16string list;
    std::vector<Item> items;
    int32_t size;
};

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The items of a range: lo to hi, each named by its decimal text.
std::vector<Item> RangeItems(int32_t lo, int32_t hi) {
    std::vector<Item> items;
    for (int32_t v = lo; v <= hi; ++v) items.push_back({v - lo, v, Ascii(std::to_string(v))});
    return items;
}

std::vector<ListCase> ListCases() {
    std::vector<ListCase> cases = {
        {u"a,b,c", {{0, 0, u"a"}, {1, 1, u"b"}, {2, 2, u"c"}}, 3},
        {u"<Auto>=0,1,Step Amount=2,0.1=3",
         {{0, 0, u"<Auto>"}, {1, 1, u"1"}, {2, 2, u"Step Amount"}, {3, 3, u"0.1"}},
         4},
        {u" low = 5 , high", {{0, 5, u"low"}, {1, 6, u"high"}}, 2},
        // An "=" in the first position is part of the display text.
        {u"=4,x", {{0, 0, u"=4"}, {1, 1, u"x"}}, 2},
        {u"a,,b", {{0, 0, u"a"}, {1, 1, u""}, {2, 2, u"b"}}, 3},
        // A trailing comma adds no item but counts in the size.
        {u"a,b,", {{0, 0, u"a"}, {1, 1, u"b"}}, 3},
        {u"", {}, 1},
        // A leading comma gives an empty first item but is not counted.
        {u",a", {{0, 0, u""}, {1, 1, u"a"}}, 1},
        {u"   ", {{0, 0, u""}}, 1},
        {u"x=-3,y,z=+7,w", {{0, -3, u"x"}, {1, -2, u"y"}, {2, 7, u"z"}, {3, 8, u"w"}}, 4},
        // The value text is converted up to its first non-digit.
        {u"a=1=2,b= 12ms", {{0, 1, u"a"}, {1, 12, u"b"}}, 2},
        {u"range 0,127", RangeItems(0, 127), 128},
        {u"range -2,1", {{0, -2, u"-2"}, {1, -1, u"-1"}, {2, 0, u"0"}, {3, 1, u"1"}}, 4},
        {u"range 5,2", {}, 4},
        // A range up to the largest int ends there (looking for an absent
        // value must not count on through every int).
        {u"range 2147483646,2147483647",
         {{0, 2147483646, u"2147483646"}, {1, 2147483647, u"2147483647"}}, 2},
        // The character after "range" is skipped whatever it is.
        {u"range:3,3", {{0, 3, u"3"}}, 1},
        {u"range 0,", {{0, 0, u"0"}}, 1},
        {u"Range 0,3", {{0, 0, u"Range 0"}, {1, 1, u"3"}}, 2},
        {u"rang", {{0, 0, u"rang"}}, 1},
        // "range" alone has no bound text: an empty range, in every build.
        {u"range", {}, 0},
    };
#if !VX_ASSERTIONS
    // A range without a comma between its bounds is an empty range as well.
    cases.push_back({u"range5", {}, 0});
    cases.push_back({u"range 0", {}, 0});
#endif
    return cases;
}

TEST(ItEnumList, WalksEveryItemOfListsAndRanges) {
    for (const ListCase& c : ListCases()) {
        SCOPED_TRACE("list '" + Narrow(c.list) + "'");
        it_enum_list it(c.list);
        EXPECT_EQ(it.Size(), c.size);

        size_t n = 0;
        for (it.First(); !it.IsDone(); it.Next(), ++n) {
            ASSERT_LT(n, c.items.size()) << "more items than expected";
            EXPECT_EQ(it.CurrentIndex(), c.items[n].index);
            EXPECT_EQ(it.CurrentValue(), c.items[n].value);
            EXPECT_EQ(Narrow(it.CurrentText()), Narrow(c.items[n].text));
        }
        EXPECT_EQ(n, c.items.size());

        for (const Item& item : c.items) {
            ASSERT_TRUE(it.FindIndex(item.index)) << "index " << item.index;
            EXPECT_EQ(it.CurrentValue(), item.value);
            EXPECT_EQ(Narrow(it.CurrentText()), Narrow(item.text));
            ASSERT_TRUE(it.FindValue(item.value)) << "value " << item.value;
            EXPECT_EQ(it.CurrentIndex(), item.index);
            EXPECT_TRUE(it_enum_list::IsValidValue(c.list, item.value));
        }
        EXPECT_FALSE(it.FindIndex(static_cast<int32_t>(c.items.size())));
        EXPECT_TRUE(it.IsDone());
        EXPECT_FALSE(it.FindValue(1000));
        EXPECT_TRUE(it.IsDone());
        EXPECT_FALSE(it_enum_list::IsValidValue(c.list, 1000));
    }
}

TEST(ItEnumList, ValidValueFallsBackToTheFirstItem) {
    struct Case {
        std::u16string list;
        int32_t v;
        int32_t expected;
    };
    const Case cases[] = {
        {u"Off,On", 7, 0},    {u"a=3,b=9", 7, 3},   {u"a=3,b=9", 9, 9}, {u"", 5, 0},
        {u"range 3,9", 1, 3}, {u"range 3,9", 5, 5}, {u"range", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("list '" + Narrow(c.list) + "', value " + std::to_string(c.v));
        EXPECT_EQ(it_enum_list::ValidValue(c.list, c.v), c.expected);
    }
}

TEST(ItEnumList, ToIntReadsLikeTheStandardConversion) {
    struct Case {
        std::u16string text;
        int radix;
        int32_t expected;
    };
    const Case cases[] = {
        {u"42", 10, 42},
        {u" \t\n-7x", 10, -7},
        {u"+3", 10, 3},
        {u"abc", 10, 0},
        {u"", 10, 0},
        {u"- 5", 10, 0},
        {u"2147483647", 10, INT32_MAX},
        {u"2147483648", 10, INT32_MAX},
        {u"-2147483648", 10, INT32_MIN},
        {u"-2147483649", 10, INT32_MIN},
        {u"99999999999999999999999", 10, INT32_MAX},
        {u"ff", 16, 255},
        {u"0x1A", 16, 26},
        {u"0xg", 16, 0},
        {u"0x10", 0, 16},
        {u"010", 0, 8},
        {u"19", 8, 1},
        {u"1z", 36, 71},
        {u"12", 1, 0},
        {u"12", 37, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text '" + Narrow(c.text) + "', radix " + std::to_string(c.radix));
        EXPECT_EQ(it_enum_list::ToInt(c.text, c.radix), c.expected);
    }
}

#if VX_ASSERTIONS
TEST(ItEnumListDeathTest, RangeWithoutCommaStops) {
    EXPECT_DEATH(it_enum_list(u"range 0"), "Assertion failed: p != -1, file it_enum_list, line 27");
    EXPECT_DEATH(it_enum_list(u"range5"), "Assertion failed: p != -1, file it_enum_list, line 27");
}

TEST(ItEnumListDeathTest, ReadingPastTheLastItemStops) {
    it_enum_list it(u"a");
    it.First();
    it.Next();
    ASSERT_TRUE(it.IsDone());
    const char* expected = "Assertion failed: !IsDone\\(\\), file it_enum_list.h, line 21";
    EXPECT_DEATH(it.CurrentIndex(), expected);
    EXPECT_DEATH(it.CurrentValue(), expected);
}
#else
TEST(ItEnumList, ReadingPastTheLastItemGivesTheDoneIndex) {
    it_enum_list it(u"a");
    it.First();
    it.Next();
    EXPECT_EQ(it.CurrentIndex(), -1);
}
#endif

}  // namespace
