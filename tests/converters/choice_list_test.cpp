// The converters' list reading, lookups, text conversions and float-to-choice
// rounding, on their own: list texts as a table of texts and the items they
// must give, lookups against brute force, rounding against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "choice_list.h"
#include "choice_rounding.h"
#include "converter_text.h"

namespace {

using converters::ChoiceList;
using Items = std::vector<std::pair<std::string, int16_t>>;

Items ItemsOf(const ChoiceList& list) {
    Items out;
    for (size_t i = 0; i < list.m_items.size(); ++i) out.emplace_back(list.m_items[i], list.m_values[i]);
    return out;
}

ChoiceList Parsed(const std::string& text) {
    ChoiceList list;
    list.Parse(text);
    return list;
}

TEST(ChoiceList, ParsesListTexts) {
    const Items kPlaceholder = {{"<NO LIST>", 0}};
    const struct {
        const char* text;
        Items items;
        bool placeholder;
    } kCases[] = {
        {"Truncate=0,Round Off,Round Up", {{"Truncate", 0}, {"Round Off", 1}, {"Round Up", 2}}, false},
        {"A=5,B,,C=0x10,D", {{"A", 5}, {"B", 6}, {"C", 16}, {"D", 17}}, false},
        {"a,b,c", {{"a", 0}, {"b", 1}, {"c", 2}}, false},
        {"a=-1,b", {{"a", -1}, {"b", 0}}, false},
        // Values are kept modulo 2^16: 70000 - 65536 = 4464.
        {"x=70000,y", {{"x", 4464}, {"y", 4465}}, false},
        {",a", {{"a", 0}}, false},
        {"a,", {{"a", 0}}, false},
        {"a=,b", {{"a", 0}, {"b", 1}}, false},
        // Not trimmed; strtol skips the blank after '='.
        {"A = 5,B", {{"A ", 5}, {"B", 6}}, false},
        // '=' at the start is no separator: the item keeps the running value.
        {"=7,b", {{"=7", 0}, {"b", 1}}, false},
        // Octal and hexadecimal as strtol reads them with base 0.
        {"o=010,h=0X1f,d=09", {{"o", 8}, {"h", 31}, {"d", 0}}, false},
        // Beyond 32 bits strtol stops at the limit: 0x7FFFFFFF keeps 0xFFFF
        // (-1), and the next one wraps to -2147483648, whose low bits are 0.
        {"big=99999999999,next", {{"big", -1}, {"next", 0}}, false},
        // A range text is not understood: it is read as two items.
        {"range 0,10", {{"range 0", 0}, {"10", 1}}, false},
        {",,,", kPlaceholder, true},
        {"", kPlaceholder, true},
    };
    for (const auto& c : kCases) {
        const ChoiceList list = Parsed(c.text);
        EXPECT_EQ(ItemsOf(list), c.items) << c.text;
        EXPECT_EQ(list.m_placeholder, c.placeholder) << c.text;
    }
}

TEST(ChoiceList, LookupsClampAndLabel) {
    const ChoiceList list = Parsed("a=10,b=20,c=10");
    EXPECT_EQ(list.ValueAtIndex(-1), 10);  // bit 15 set counts as 0
    EXPECT_EQ(list.ValueAtIndex(1), 20);
    EXPECT_EQ(list.ValueAtIndex(7), 10);  // past the end: the last
    EXPECT_EQ(list.TextAtIndex(9), "c");
    EXPECT_EQ(list.IndexOfValue(10), 0);
    EXPECT_EQ(list.IndexOfValue(65536 + 20), 1);  // low 16 bits
    EXPECT_EQ(list.IndexOfValue(30), -1);
    EXPECT_EQ(list.IndexOfText("b"), 1);
    EXPECT_EQ(list.IndexOfText("b "), -1);
    EXPECT_EQ(list.IndexOfTextOrZero("zz"), 0);
    const ChoiceList two = Parsed("x,y");
    EXPECT_EQ(two.ItemLabel(3), "3 - ???");
    EXPECT_EQ(two.ItemLabel(1), "1 - y");
    EXPECT_EQ(two.ItemLabel(-2), "-2 - ???");
}

// More items than a 16-bit index reaches: the first 32767 are kept, so that
// the count stays positive and every lookup lands inside the list.
TEST(ChoiceList, KeepsTheItemsA16BitIndexReaches) {
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "i" + std::to_string(i) + ",";
    const ChoiceList list = Parsed(text);
    ASSERT_EQ(list.Count(), 32767);
    ASSERT_EQ(list.m_values.size(), 32767u);
    EXPECT_EQ(list.TextAtIndex(32766), "i32766");
    EXPECT_EQ(list.ValueAtIndex(32767), 32766);  // past the end: the last
    EXPECT_EQ(list.ValueAtIndex(-8190), 0);
    EXPECT_EQ(list.IndexOfValue(32766), 32766);
    EXPECT_EQ(list.IndexOfText("i32767"), -1);
    EXPECT_EQ(list.NearestIndex(32767), 32766);
    EXPECT_EQ(list.ItemLabel(32766), "32766 - i32766");
}

TEST(ChoiceList, NearestIndexMatchesBruteForce) {
    EXPECT_EQ(Parsed("a=0,b=4,c=6").NearestIndex(5), 1);  // 4 and 6 tie: the lower index
    std::srand(7);
    for (int trial = 0; trial < 200; ++trial) {
        ChoiceList list;
        list.Parse("");
        list.m_items.clear();
        list.m_values.clear();
        const int n = 1 + std::rand() % 6;
        for (int i = 0; i < n; ++i) {
            list.m_items.push_back("i");
            list.m_values.push_back(int16_t(std::rand() % 65536 - 32768));
        }
        const int16_t x = int16_t(std::rand() % 65536 - 32768);
        int best = 0;
        for (int i = 1; i < n; ++i)
            if (std::abs(double(x) - list.m_values[i]) < std::abs(double(x) - list.m_values[best]))
                best = i;
        EXPECT_EQ(list.NearestIndex(x), best);
    }
}

TEST(ConverterText, Conversions) {
    EXPECT_EQ(converters::TextToInt("  -0x1A"), -26);
    EXPECT_EQ(converters::TextToInt("017"), 15);
    EXPECT_EQ(converters::TextToInt("12abc"), 12);
    EXPECT_EQ(converters::TextToInt("abc"), 0);
    EXPECT_EQ(converters::TextToInt("-99999999999"), INT32_MIN);
    EXPECT_EQ(converters::IntToText(-42), "-42");
    EXPECT_EQ(converters::TextToFloat("2.5e1"), 25.0);
    EXPECT_EQ(converters::FloatToText(0.1f), "0.1000000015");
    EXPECT_EQ(converters::BoolToText(1), "TRUE");
    EXPECT_EQ(converters::BoolToText(2), "FALSE");
}

// The three rounding modes in closed form, over many floats: Truncate is
// floor(f + 1.5 * 2^-24), Round Off floor(f + 1/2 + 1.5 * 2^-24) and Round Up
// ceil(f - 2^-25) (x - bias rounded to nearest-even equals these, since the
// biases keep x off every half).
TEST(ChoiceRounding, ModesAgainstClosedForms) {
    const double kTruncate = converters::RoundingBias(converters::TRUNCATE);
    const double kRoundOff = converters::RoundingBias(converters::ROUND_OFF);
    const double kRoundUp = converters::RoundingBias(converters::ROUND_UP);
    EXPECT_EQ(kTruncate, 0.49999991059303284);
    EXPECT_EQ(kRoundOff, -8.940696716308594e-08);
    EXPECT_EQ(kRoundUp, -0.4999999701976776);
    EXPECT_EQ(converters::RoundingBias(7), kTruncate);
    std::srand(11);
    for (int i = 0; i < 200000; ++i) {
        const float f = float((std::rand() / double(RAND_MAX) - 0.5) * 2000.0);
        const double d = f;
        EXPECT_EQ(converters::RoundChoice(f, kTruncate), int32_t(std::floor(d + 1.5 * 0x1p-24))) << f;
        EXPECT_EQ(converters::RoundChoice(f, kRoundOff), int32_t(std::floor(d + 0.5 + 1.5 * 0x1p-24))) << f;
        EXPECT_EQ(converters::RoundChoice(f, kRoundUp), int32_t(std::ceil(d - 0x1p-25))) << f;
    }
    // The typical inputs, by hand.
    const struct {
        float f;
        int32_t truncate, round_off, round_up;
    } kTable[] = {{2.0f, 2, 2, 2},    {2.2f, 2, 2, 3},    {2.5f, 2, 3, 3},   {2.7f, 2, 3, 3},
                  {-2.2f, -3, -2, -2}, {-2.5f, -3, -2, -2}, {-0.5f, -1, 0, 0}, {0.99999994f, 1, 1, 1},
                  {-1e-8f, 0, 0, 0}};
    for (const auto& c : kTable) {
        EXPECT_EQ(converters::RoundChoice(c.f, kTruncate), c.truncate) << c.f;
        EXPECT_EQ(converters::RoundChoice(c.f, kRoundOff), c.round_off) << c.f;
        EXPECT_EQ(converters::RoundChoice(c.f, kRoundUp), c.round_up) << c.f;
    }
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {kNaN, 3e9f, -3e9f, std::numeric_limits<float>::infinity()})
        EXPECT_EQ(converters::RoundChoice(bad, kTruncate), INT32_MIN) << bad;
}

TEST(ChoiceRounding, ChoiceFromFloat) {
    const double kTruncate = converters::RoundingBias(converters::TRUNCATE);
    const ChoiceList three = Parsed("a,b,c");
    const ChoiceList tens = Parsed("a=0,b=10,c=20");
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    using converters::BY_INDEX;
    using converters::BY_VALUE;
    const struct {
        const ChoiceList& list;
        float f;
        int16_t by;
        bool check;
        int32_t expected;
    } kCases[] = {
        {three, 7.0f, BY_INDEX, false, 2},    // past the end: the last item
        {three, -3.0f, BY_INDEX, false, 0},   // negative: the first
        {tens, 14.0f, BY_VALUE, true, 10},    // nearest valid value
        {tens, 14.0f, BY_VALUE, false, 14},   // unchecked: any value
        {tens, 70000.0f, BY_VALUE, false, 70000},
        // Beyond the 16-bit range the position stops at the limit (the last
        // item), not at its low bits (65537 would be position 1).
        {three, 65537.0f, BY_INDEX, false, 2},
        {tens, 65537.0f, BY_VALUE, true, 20},
        // Not a number: -2147483648, position 0, and with the check the
        // value nearest to 0.
        {tens, kNaN, BY_INDEX, false, 0},
        {tens, kNaN, BY_VALUE, false, INT32_MIN},
        {tens, kNaN, BY_VALUE, true, 0},
        // Another chooseBy keeps the caller's fallback, checked.
        {tens, 1.0f, 5, false, 12},
        {tens, 1.0f, 5, true, 10},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(converters::ChoiceFromFloat(c.list, c.f, c.by, c.check, kTruncate, 12),
                  c.expected)
            << c.f << " by " << c.by << " check " << c.check;
}

}  // namespace
