#include "midi_rule.h"

#include <cstddef>
#include <limits>

namespace midi_rules {

namespace {

// Any run of these separates two fields; leading ones are skipped, so no
// field is ever empty.
constexpr std::string_view kSeparators = ",;:\t \n\r";

// The fields of a rule text, one after the other.
class Tokens {
public:
    explicit Tokens(std::string_view text) : m_text(text) {}

    // The next field, or false when the text has no more.
    bool Next(std::string_view& token) {
        const size_t start = m_text.find_first_not_of(kSeparators, m_position);
        if (start == std::string_view::npos) {
            m_position = m_text.size();
            return false;
        }
        size_t end = m_text.find_first_of(kSeparators, start);
        if (end == std::string_view::npos) end = m_text.size();
        token = m_text.substr(start, end - start);
        m_position = end;
        return true;
    }

private:
    std::string_view m_text;
    size_t m_position = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "*" is ANY_VALUE; otherwise the leading decimal digits after an optional
// sign, anything after them ignored, 0 when there are none. Values beyond
// the 32-bit range saturate.
int32_t ReadNumber(std::string_view token) {
    if (token == "*") return ANY_VALUE;
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    // Accumulated as a negative number, whose range holds both limits.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t value = 0;
    for (; i < token.size() && IsDigit(token[i]); ++i) {
        value = value * 10 + (token[i] - '0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(value > kLimit - 1 ? kLimit - 1 : value);
}

// Written numbers count from 1 (channels, program numbers); the rule keeps
// them from 0. ANY_VALUE stays; the lowest number does not wrap.
int32_t FromOneBased(int32_t value) {
    if (value == ANY_VALUE || value == std::numeric_limits<int32_t>::min()) return value;
    return value - 1;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

struct StatusWord {
    std::string_view word;
    int32_t code;
};

// Looked up in this order, without regard to case.
constexpr StatusWord kStatusWords[] = {
    {"NoteOff", STATUS_NOTE_OFF},  {"NoteOn", STATUS_NOTE_ON},
    {"KeyAft", STATUS_KEY_AFTERTOUCH}, {"Ctrl", STATUS_CONTROL},
    {"ProgChg", STATUS_PROGRAM},   {"ChanAft", STATUS_CHANNEL_AFTERTOUCH},
    {"PitchB", STATUS_PITCH_BEND}, {"Discard", STATUS_DISCARD},
    {"RPN", RPN},                  {"NRPN", NRPN},
    {"*", ANY_VALUE},
};

bool ReadStatus(std::string_view token, int32_t& code) {
    for (const StatusWord& s : kStatusWords) {
        if (EqualsIgnoringCase(token, s.word)) {
            code = s.code;
            return true;
        }
    }
    return false;
}

// Channels are written 1-16 or "*"; anything else could only produce a
// message on a channel that does not exist.
bool ReadChannel(std::string_view token, int32_t& channel) {
    const int32_t n = ReadNumber(token);
    if (n == ANY_VALUE) {
        channel = ANY_VALUE;
        return true;
    }
    if (n < 1 || n > 16) return false;
    channel = n - 1;
    return true;
}

// The two bounds of a data range; program numbers are written 1-128.
bool ReadBounds(Tokens& tokens, bool program, int32_t& min, int32_t& max) {
    std::string_view token;
    if (!tokens.Next(token)) return false;
    min = ReadNumber(token);
    if (!tokens.Next(token)) return false;
    max = ReadNumber(token);
    if (program) {
        min = FromOneBased(min);
        max = FromOneBased(max);
    }
    return true;
}

bool IsModifier(std::string_view token) { return token == "<" || token == ">"; }

// The thirteen fields and the modifiers, stored in rule as they are read.
bool ReadFields(Tokens& tokens, MidiRule& r) {
    std::string_view token;
    if (!tokens.Next(token) || !ReadChannel(token, r.channel_in)) return false;
    if (!tokens.Next(token) || !ReadStatus(token, r.status_in)) return false;
    const bool program_in = r.status_in == STATUS_PROGRAM;
    if (!ReadBounds(tokens, program_in, r.data1_min_in, r.data1_max_in)) return false;
    if (!ReadBounds(tokens, false, r.data2_min_in, r.data2_max_in)) return false;

    // Any other token is a valid pass flag that leaves pass_on unset.
    if (!tokens.Next(token)) return false;
    if (token == "y" || token == "Y") r.pass_on = 'Y';
    else if (token == "n" || token == "N") r.pass_on = 'N';

    if (!tokens.Next(token) || !ReadChannel(token, r.channel_out)) return false;
    if (!tokens.Next(token) || !ReadStatus(token, r.status_out)) return false;
    const bool program_out = r.status_out == STATUS_PROGRAM;
    if (!ReadBounds(tokens, program_out, r.data1_min_out, r.data1_max_out)) return false;
    if (!ReadBounds(tokens, false, r.data2_min_out, r.data2_max_out)) return false;

    // Optional modifiers: a second one counts only after a valid first.
    if (tokens.Next(token) && IsModifier(token)) {
        r.modifier1 = token[0];
        if (tokens.Next(token) && IsModifier(token)) r.modifier2 = token[0];
    }
    return true;
}

}  // namespace

bool ParseRule(std::string_view text, MidiRule& rule) {
    rule = kClearedRule;
    Tokens tokens(text);
    if (ReadFields(tokens, rule)) return true;
    rule = kClearedRule;
    return false;
}

bool ParseRule(const char* text, MidiRule& rule) {
    return ParseRule(text ? std::string_view(text) : std::string_view(), rule);
}

bool RuleTable::Read(size_t index, std::string_view text) {
    if (index >= entries.size()) return false;
    if (!ParseRule(text, entries[index])) return false;
    if (static_cast<int64_t>(index) > last_rule) last_rule = static_cast<int32_t>(index);
    return true;
}

size_t RuleTable::ActiveCount() const {
    if (!exists) return 0;
    const size_t reach = static_cast<size_t>(last_rule) + 1;
    return reach < entries.size() ? reach : entries.size();
}

}  // namespace midi_rules
