// Text from outside made safe to print: each case's escaped form written by
// hand from the byte values (octal: ESC 0x1B = \033, 0x9B = \233, ...).
#include <string>

#include <gtest/gtest.h>

#include "vx_host/printable_text.h"

namespace vxhost {
namespace {

struct Case {
    std::string text;
    std::string shown;
    const char* why;
};

const Case kCases[] = {
    // Kept as they are.
    {"", "", "empty"},
    {"Pitch scale", "Pitch scale", "printable ASCII"},
    {"a\\b \"c\" 'd' ~", "a\\b \"c\" 'd' ~", "backslash and quotes kept, not doubled"},
    {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5",
     "UTF-8 of two, three and four bytes"},
    {"\xc2\xa0", "\xc2\xa0", "U+00A0, the first character after the C1 controls"},
    {"\xe0\xa0\x80 \xef\xbf\xbf \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf",
     "\xe0\xa0\x80 \xef\xbf\xbf \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf",
     "the lowest and highest of each length: U+0800, U+FFFF, U+10000, U+10FFFF"},
    // C0 controls and DEL.
    {"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r", "the controls with a letter"},
    {"\x1b[2J\x1b]0;title\x07", "\\033[2J\\033]0;title\\a", "clear screen, window title"},
    {"ok\nerror: forged", "ok\\nerror: forged", "a line feed cannot start a line"},
    {"ok\r\nerror: forged", "ok\\r\\nerror: forged", "nor a carriage return"},
    {std::string("a\0b", 3), "a\\000b", "NUL"},
    {"\x01\x1f\x7f", "\\001\\037\\177", "the ends of C0, and DEL"},
    // C1 controls, as UTF-8 characters: each byte.
    {"\xc2\x80", "\\302\\200", "U+0080"},
    {"\xc2\x9b" "31m", "\\302\\23331m", "U+009B, the control sequence introducer"},
    {"\xc2\x9f", "\\302\\237", "U+009F"},
    // Bytes that are not UTF-8.
    {"caf\xe9", "caf\\351", "a Windows-1252 e-acute"},
    {"\x9b" "2J", "\\2332J", "the 8-bit control sequence introducer alone"},
    {"\x80", "\\200", "a continuation byte without a lead"},
    {"\xc0\xaf", "\\300\\257", "an overlong '/'"},
    {"\xe0\x80\xaf", "\\340\\200\\257", "an overlong '/' in three bytes"},
    {"\xf0\x8f\xbf\xbf", "\\360\\217\\277\\277", "an overlong U+FFFF in four bytes"},
    {"\xed\xa0\x80", "\\355\\240\\200", "a surrogate, U+D800"},
    {"\xf4\x90\x80\x80", "\\364\\220\\200\\200", "U+110000, beyond Unicode"},
    {"\xf5\x80\x80\x80", "\\365\\200\\200\\200", "a lead byte no character has"},
    {"\xf8\x90\x80\x80", "\\370\\220\\200\\200", "the lead of the old five-byte form"},
    {"ab\xe2\x82", "ab\\342\\202", "a character cut at the end"},
    {"\xe2\x82x", "\\342\\202x", "a character cut by ASCII"},
    {"\xc3\xc3\xa9", "\\303\xc3\xa9", "a lead byte followed by a whole character"},
};

TEST(PrintableText, EscapesControlsAndStrayBytesOnly) {
    for (const Case& c : kCases) EXPECT_EQ(PrintableText(c.text), c.shown) << c.why;
}

// What it shows is printable ASCII or whole UTF-8 characters from U+00A0
// up: escaping it again changes nothing.
// The text ends where the view ends, even inside a character.
TEST(PrintableText, ReadsNoByteBeyondTheText) {
    const std::string euro = "\xe2\x82\xac";
    EXPECT_EQ(PrintableText(std::string_view(euro.data(), 2)), "\\342\\202");
    EXPECT_EQ(PrintableText(std::string_view(euro.data(), 3)), euro);
}

TEST(PrintableText, EscapedTextStaysAsItIs) {
    for (const Case& c : kCases) EXPECT_EQ(PrintableText(c.shown), c.shown) << c.why;
}

}  // namespace
}  // namespace vxhost
