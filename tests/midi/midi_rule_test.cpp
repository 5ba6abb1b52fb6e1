// The rule reader, the rule table and the scaling of values, on their own:
// rule texts against the fields they must give, the rule file's line
// handling, and the scaling formula against hand-computed values.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "midi_rule.h"
#include "midi_rule_engine.h"
#include "midi_rule_file.h"

namespace {

using namespace midi_rules;
// Short name for the wildcard, so that the expected rows below stay readable. A bound, channel or
// status written "*" must come out as exactly this value.
constexpr int32_t A = ANY_VALUE;

// The fields of a rule in order, for a readable table.
struct Fields {
    // The order matters: Of and the rows of kParseCases fill this struct by position. Swapping two
    // of the integers here would still compile and would compare the wrong fields.
    int32_t channel_in, status_in, d1_min_in, d1_max_in, d2_min_in, d2_max_in;
    // 'Y' or 'N' in upper case whatever the text used, or 0 when the flag was some other token.
    char pass_on;
    int32_t channel_out, status_out, d1_min_out, d1_max_out, d2_min_out, d2_max_out;
    char modifier1, modifier2;
};

// Copies by position, so the list must follow the declaration order of Fields, not that of
// MidiRule.
Fields Of(const MidiRule& r) {
    return {r.channel_in,    r.status_in,     r.data1_min_in,  r.data1_max_in,
            r.data2_min_in,  r.data2_max_in,  r.pass_on,       r.channel_out,
            r.status_out,    r.data1_min_out, r.data1_max_out, r.data2_min_out,
            r.data2_max_out, r.modifier1,     r.modifier2};
}

// Comparing rules as text makes one failed EXPECT_EQ print all the fields of both sides at once,
// where comparing the structs would need an equality operator and a printer.
std::string Show(const Fields& f) {
    // Room to spare: twelve integers of at most 11 characters, three quoted characters and 14
    // blanks make 155 characters plus the terminator.
    char buffer[256];
    // Unset character fields are printed as '0'. A raw zero byte written by %c would end the
    // string there, and the fields after it would drop out of the comparison unnoticed.
    std::snprintf(buffer, sizeof buffer, "%d %d %d %d %d %d '%c' %d %d %d %d %d %d '%c' '%c'",
                  f.channel_in, f.status_in, f.d1_min_in, f.d1_max_in, f.d2_min_in,
                  f.d2_max_in, f.pass_on ? f.pass_on : '0', f.channel_out, f.status_out,
                  f.d1_min_out, f.d1_max_out, f.d2_min_out, f.d2_max_out,
                  f.modifier1 ? f.modifier1 : '0', f.modifier2 ? f.modifier2 : '0');
    return buffer;
}

// What a failed parse must leave behind. Channel 0 here is also what a written channel 1 gives, so
// only a status of 0 tells an empty rule from a real one.
const Fields kCleared = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// For a text that must fail, fields still counts: the test compares the rule after a failure too,
// and expects it cleared rather than half filled.
struct ParseCase {
    const char* why;
    std::string text;
    bool ok;
    Fields fields;
};

// The part before the blanks is 29 characters, so "127" starts at offset 169. A reader that
// stopped at 128 characters would find only twelve fields and reject the rule. Must be defined
// before kParseCases, which copies it during initialisation.
const std::string kLong = "1,NoteOn,*,*,*,*,N,2,*,*,*,*," + std::string(140, ' ') + "127";

// Channels are stored one lower than written, so "16" gives 15. Data 1 bounds are lowered the same
// way only on a side whose status is ProgChg: "*,5" gives A, 4 on a ProgChg In side but A, 5 on a
// Ctrl Out side. In the saturation row, 4294967297 would wrap to 1 but must give INT_MAX, and
// lowering INT_MIN by one must stay at INT_MIN.
const ParseCase kParseCases[] = {
    {"the help text's example: channels count from 1, bounds as written",
     "1,PitchB,*,*,65,127,N,*,Ctrl,5,5,0,127", true,
     {0, 0xE0, A, A, 65, 127, 'N', A, 0xB0, 5, 5, 0, 127, 0, 0}},
    {"blanks separate like commas, status words ignore case",
     "1 ctrl 7 7 0 127 y 2 ctrl 7 7 127 0", true,
     {0, 0xB0, 7, 7, 0, 127, 'Y', 1, 0xB0, 7, 7, 127, 0, 0, 0}},
    {"every separator, in runs, and leading ones",
     " ;\t1;;NOTEON::0\t127\r\n0,,127 n 16 noteoff 0 127 0 127", true,
     {0, 0x90, 0, 127, 0, 127, 'N', 15, 0x80, 0, 127, 0, 127, 0, 0}},
    {"\"*\" and 129 both read as any",
     "*,*,129,*,*,129,Y,129,*,*,*,*,*", true, {A, A, A, A, A, A, 'Y', A, A, A, A, A, A, 0, 0}},
    {"program numbers are written 1-128, In and Out",
     "1,ProgChg,1,128,0,0,N,*,ProgChg,1,1,0,0", true,
     {0, 0xC0, 0, 127, 0, 0, 'N', A, 0xC0, 0, 0, 0, 0, 0, 0}},
    {"a program bound \"*\" stays any", "1,ProgChg,*,5,0,0,N,*,Ctrl,*,5,0,0", true,
     {0, 0xC0, A, 4, 0, 0, 'N', A, 0xB0, A, 5, 0, 0, 0, 0}},
    {"status words of the sequences, and Discard",
     "3,NRPN,0,16383,0,16383,N,4,RPN,*,*,*,*", true,
     {2, 300, 0, 16383, 0, 16383, 'N', 3, 303, A, A, A, A, 0, 0}},
    {"Discard as Status Out", "1,KeyAft,*,*,*,*,n,*,discard,*,*,*,*", true,
     {0, 0xA0, A, A, A, A, 'N', A, 0, A, A, A, A, 0, 0}},
    {"every remaining status word", "1,chanaft,*,*,*,*,N,*,Pitchb,*,*,*,*", true,
     {0, 0xD0, A, A, A, A, 'N', A, 0xE0, A, A, A, A, 0, 0}},
    {"a pass flag other than Y or N is accepted and leaves it unset",
     "1,NoteOn,*,*,*,*,Yes,*,*,*,*,*,*", true, {0, 0x90, A, A, A, A, 0, A, A, A, A, A, A, 0, 0}},
    {"both modifiers", "1,NoteOn,*,*,*,*,N,*,*,*,*,*,*,>,<", true,
     {0, 0x90, A, A, A, A, 'N', A, A, A, A, A, A, '>', '<'}},
    {"one modifier, then anything", "1,NoteOn,*,*,*,*,N,*,*,*,*,*,*,< x", true,
     {0, 0x90, A, A, A, A, 'N', A, A, A, A, A, A, '<', 0}},
    {"a modifier after another token counts for nothing",
     "1,NoteOn,*,*,*,*,N,*,*,*,*,*,*,x,<", true,
     {0, 0x90, A, A, A, A, 'N', A, A, A, A, A, A, 0, 0}},
    {"a modifier must be the whole token", "1,NoteOn,*,*,*,*,N,*,*,*,*,*,*,<<", true,
     {0, 0x90, A, A, A, A, 'N', A, A, A, A, A, A, 0, 0}},
    {"leading digits after a sign count; a token without them is 0",
     "1,Ctrl,7x,+8,-3,abc,N,*,Ctrl,0,0,x5,12.9", true,
     {0, 0xB0, 7, 8, -3, 0, 'N', A, 0xB0, 0, 0, 0, 12, 0, 0}},
    {"numbers saturate instead of wrapping",
     "1,Ctrl,99999999999,-99999999999,4294967297,0,N,*,ProgChg,-2147483648,0,0,0", true,
     {0, 0xB0, INT_MAX, INT_MIN, INT_MAX, 0, 'N', A, 0xC0, INT_MIN, -1, 0, 0, 0, 0}},
    {"the whole text is read: the last field lies past 128 characters", kLong, true,
     {0, 0x90, A, A, A, A, 'N', 1, A, A, A, A, 127, 0, 0}},
    {"twelve fields fail", "1,PitchB,*,*,65,127,N,*,Ctrl,5,5,0", false, kCleared},
    {"a status word not in the list fails", "1,Pitch,*,*,65,127,N,*,Ctrl,5,5,0,127", false,
     kCleared},
    {"an Out status word not in the list fails", "1,NoteOn,*,*,*,*,N,*,Note,*,*,*,*", false,
     kCleared},
    {"channel 0 does not exist", "0,NoteOn,*,*,*,*,N,*,*,*,*,*,*", false, kCleared},
    {"channel 17 does not exist", "17,NoteOn,*,*,*,*,N,*,*,*,*,*,*", false, kCleared},
    {"nor does an Out channel 17", "1,NoteOn,*,*,*,*,N,17,*,*,*,*,*", false, kCleared},
    {"a channel that is not a number reads 0", "x,NoteOn,*,*,*,*,N,*,*,*,*,*,*", false,
     kCleared},
    {"an empty text", "", false, kCleared},
    {"separators only", " ,;\r\n", false, kCleared},
};

// Each text is parsed into a rule that already holds values, and both the result and the complete
// set of fields are checked, for failing texts as well.
TEST(ParseRule, TextsGiveTheirFields) {
    for (const ParseCase& c : kParseCases) {
        MidiRule rule;
        // Left over from an earlier reading: the parse must clear it.
        rule.pass_on = 'N';
        // Rows without modifiers expect 0 here, so a parser that only writes the modifiers it
        // finds would fail on them.
        rule.modifier1 = '<';
        EXPECT_EQ(ParseRule(c.text, rule), c.ok) << c.why;
        EXPECT_EQ(Show(Of(rule)), Show(c.fields)) << c.why;
    }
}

TEST(ParseRule, NullTextIsEmpty) {
    MidiRule rule;
    // A nonzero field beforehand makes the clearing visible; an untouched fresh rule might pass by
    // itself.
    rule.status_in = 0x90;
    EXPECT_FALSE(ParseRule(static_cast<const char*>(nullptr), rule));
    EXPECT_EQ(Show(Of(rule)), Show(kCleared));
}

// The expected count is last_rule + 1, bounded by the number of entries. Reading entry 6 of 10
// gives 7. Rebuild does not reset last_rule, so after Rebuild(3) the count is the smaller of 7 and
// 3, and after Rebuild(0) it is 0.
TEST(RuleTable, ReachesUpToTheLastRuleReadAndNeverPastTheEnd) {
    RuleTable table;
    EXPECT_EQ(table.ActiveCount(), 0u) << "no table yet";
    table.Rebuild(10);
    EXPECT_EQ(table.ActiveCount(), 1u) << "entry 0 is always tried (cleared, it matches nothing)";
    EXPECT_TRUE(table.Read(6, "1,NoteOn,*,*,*,*,N,*,*,*,*,*,*"));
    EXPECT_EQ(table.last_rule, 6);
    EXPECT_FALSE(table.Read(8, "not a rule"));
    EXPECT_EQ(table.last_rule, 6) << "a failed rule leaves it alone";
    EXPECT_TRUE(table.Read(2, "1,NoteOn,*,*,*,*,N,*,*,*,*,*,*"));
    EXPECT_EQ(table.last_rule, 6) << "only raised";
    EXPECT_EQ(table.ActiveCount(), 7u);
    table.Rebuild(3);
    EXPECT_EQ(table.ActiveCount(), 3u) << "a smaller table bounds it";
    // The text itself is a valid rule, so the refusal can only come from the index: three entries
    // are numbered 0 to 2.
    EXPECT_FALSE(table.Read(3, "1,NoteOn,*,*,*,*,N,*,*,*,*,*,*")) << "no entry 3";
    table.Rebuild(0);
    EXPECT_EQ(table.ActiveCount(), 0u);
}

// The two rules differ in channel (stored as 0 and 2), so the pairs from Rules show which text
// landed in which entry.
const char* const kRuleA = "1,NoteOn,*,*,*,*,N,2,*,*,*,*,*";
const char* const kRuleB = "3,Ctrl,7,7,*,*,Y,*,Ctrl,8,8,*,*";

// (entry index, channel_in) of every entry that holds a rule.
std::vector<std::pair<size_t, int32_t>> Rules(const RuleTable& table) {
    std::vector<std::pair<size_t, int32_t>> out;
    // Tests the status, since a stored channel of 0 is a valid channel 1. Expects cleared entries
    // to have status 0.
    for (size_t i = 0; i < table.entries.size(); ++i)
        if (table.entries[i].status_in != 0) out.push_back({i, table.entries[i].channel_in});
    return out;
}

// Each line takes one entry whether or not it holds a rule, which keeps entry numbers equal to
// line positions. In the fourth case the blank line is entry 0, rule A 1, the second blank 2,
// "hello" 3 and rule B 4: five entries, last_rule 4. A final line end adds no entry.
TEST(RuleFileText, LinesEndInLfOrCrLfAndBlankLinesLeaveClearedEntries) {
    struct Case {
        const char* why;
        std::string text;
        size_t entries;
        std::vector<std::pair<size_t, int32_t>> rules;
        int32_t last_rule;
    };
    // As std::string, so that + joins the texts in the table below.
    const std::string a = kRuleA, b = kRuleB;
    const Case cases[] = {
        {"LF", a + "\n" + b + "\n", 2, {{0, 0}, {1, 2}}, 1},
        {"CR LF, and one lone LF", a + "\r\n" + b + "\n", 2, {{0, 0}, {1, 2}}, 1},
        {"no final line end", a + "\n" + b, 2, {{0, 0}, {1, 2}}, 1},
        {"blank and non-rule lines", "\n" + a + "\r\n\r\nhello\n" + b, 5, {{1, 0}, {4, 2}}, 4},
        {"a byte-order mark", "\xEF\xBB\xBF" + a + "\n" + b, 2, {{0, 0}, {1, 2}}, 1},
        {"empty", "", 0, {}, 0},
    };
    for (const Case& c : cases) {
        RuleTable table;
        // A stale value higher than any line index used here; since reading a rule only raises
        // last_rule, it would survive unless the reader resets it first.
        table.last_rule = 9;
        ReadRuleText(c.text, table);
        EXPECT_TRUE(table.exists) << c.why;
        EXPECT_EQ(table.entries.size(), c.entries) << c.why;
        EXPECT_EQ(Rules(table), c.rules) << c.why;
        EXPECT_EQ(table.last_rule, c.last_rule) << c.why << ": counted from 0 for every file";
    }
}

// Rule A in entry 0 and the size of 10 are the state that must survive: a loader that emptied the
// table before finding the file unreadable would lose both.
TEST(RuleFile, MissingFileKeepsTheTable) {
    RuleTable table;
    table.Rebuild(10);
    table.Read(0, kRuleA);
    EXPECT_FALSE(LoadRuleFile("/nonexistent/rules.txt", table));
    EXPECT_FALSE(LoadRuleFile("", table));
    EXPECT_FALSE(LoadRuleFile(nullptr, table));
    EXPECT_FALSE(LoadRuleFile("/", table)) << "a folder cannot be read";
    EXPECT_EQ(table.entries.size(), 10u);
    EXPECT_EQ(Rules(table), (std::vector<std::pair<size_t, int32_t>>{{0, 0}}));
}

// ScaleValue(s, a, b, c, d): source s, In bounds a-b, Out bounds c-d.
TEST(ScaleValue, HandComputedValues) {
    struct Case {
        const char* why;
        int32_t s, a, b, c, d, expected;
    };
    // The sum is c + (s - a) / (b - a) * (d - c) + 0.5, then truncated. Equal In bounds would
    // divide by zero, hence their own case. Nothing clamps to the Out bounds: 16383 / 127 * 127 +
    // 0.5 gives 16383 although the Out range ends at 127. Only the 32-bit range limits the result.
    const Case cases[] = {
        {"65-127 into 0-127: the bottom", 65, 65, 127, 0, 127, 0},
        {"31/62 * 127 + 0.5 = 64.0", 96, 65, 127, 0, 127, 64},
        {"the top", 127, 65, 127, 0, 127, 127},
        {"any In bounds are 0-127: 127 into 0-64", 127, A, A, 0, 64, 64},
        {"0 into 0-64", 0, A, A, 0, 64, 0},
        {"64/127 * 64 + 0.5 = 32.75, truncated", 64, A, A, 0, 64, 32},
        {"an Out bound * keeps the value", 77, 0, 127, A, 64, 77},
        {"equal Out bounds give that value", 77, 0, 127, 9, 9, 9},
        {"equal In bounds give the low Out bound", 77, 5, 5, 9, 20, 9},
        {"downwards: 0 into 127-0", 0, 0, 127, 127, 0, 127},
        {"downwards: 127 into 127-0", 127, 0, 127, 127, 0, 0},
        {"downwards: 10 + 3/10 * -10 + 0.5 = 7.5, the whole sum truncated", 3, 0, 10, 10, 0, 7},
        {"downwards: 10 - 8 + 0.5 = 2.5 -> 2", 8, 0, 10, 10, 0, 2},
        {"a 14-bit value with any In bounds runs past the Out range", 16383, A, A, 0, 127, 16383},
        {"a negative sum truncates toward zero: -10 + 0.5 = -9.5 -> -9", 0, 0, 10, -10, -20, -9},
        {"results past the 32-bit range saturate", 16383, A, A, 0, INT_MAX, INT_MAX},
        {"and downwards", 16383, A, A, 0, INT_MIN, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleValue(c.s, c.a, c.b, c.c, c.d), c.expected) << c.why;
}

// The engine alone, with a clock of our choosing.
struct RecordingSink : MidiSink {
    // Stands still until a test sets it, so the expected time stamps are exact.
    uint32_t clock = 0;
    std::vector<std::pair<uint32_t, uint32_t>> sent;  // (time stamp, word)
    uint32_t Clock() override { return clock; }
    // The pair is stored with the time stamp first, the reverse of the parameter order.
    void Send(uint32_t word, uint32_t time_stamp) override { sent.push_back({time_stamp, word}); }
};

// A message leaves at the later of its own stamp and the clock: with the clock at 100, stamps 90
// and 95 become 100, while 120 stays.
TEST(RuleEngine, MessagesStampedBeforeTheClockLeaveAtTheClock) {
    RuleTable rules;
    rules.Rebuild(10);
    ASSERT_TRUE(rules.Read(0, "1,NoteOn,*,*,*,*,Y,2,*,*,*,*,*"));
    RecordingSink sink;
    MidiRuleEngine engine(rules, sink);
    sink.clock = 100;
    // The status is the low byte, followed by key 0x3C (60) and velocity 0x64 (100). The rule's
    // Out channel 2 changes only the low nibble, giving 0x643C91.
    engine.OnMidiMessage(90, 0x643C90);  // note on, channel 1, stamped early
    engine.OnMidiMessage(120, 0x643C90);  // stamped late: kept
    // Matches no rule, so it must come out once and unchanged, but with its stamp raised like the
    // others.
    engine.OnMidiMessage(95, 0xF8);
    // The order is part of the check: for each note the rule's output comes first, then the
    // original that pass flag Y lets through.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {100, 0x643C91}, {100, 0x643C90}, {120, 0x643C91}, {120, 0x643C90}, {100, 0xF8}};
    EXPECT_EQ(sink.sent, expected);
}

}  // namespace
