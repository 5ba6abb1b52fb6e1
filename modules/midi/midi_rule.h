// One rule of midi_rule_rewriter and the reading of its text, free of any
// framework type so that both can be tested and fuzzed alone.
//
// A rule names a kind of message by channel, status and data ranges ("In"
// fields), says what to turn it into ("Out" fields) and whether the incoming
// message is passed on as well:
//
//   1,PitchB,*,*,65,127,N,*,Ctrl,5,5,0,127
//
// Thirteen fields separated by any run of ",;:", tab, space, CR or LF,
// optionally followed by one or two modifiers "<" (second data value into
// the first) and ">" (first into the second).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace midi_rules {

// "*": any value (In fields), keep the value (Out fields). A number field
// written 129 reads the same.
constexpr int32_t ANY_VALUE = 129;

// Status codes: the channel-message status nibbles, Discard (Out only), and
// the parameter sequences a rule can name or produce.
enum StatusCode : int32_t {
    STATUS_DISCARD = 0,
    STATUS_NOTE_OFF = 0x80,
    STATUS_NOTE_ON = 0x90,
    STATUS_KEY_AFTERTOUCH = 0xA0,
    STATUS_CONTROL = 0xB0,
    STATUS_PROGRAM = 0xC0,
    STATUS_CHANNEL_AFTERTOUCH = 0xD0,
    STATUS_PITCH_BEND = 0xE0,
    // 14-bit parameter number and value, assembled from controller runs.
    NRPN = 300,
    NRPN_INCREMENT = 301,
    NRPN_DECREMENT = 302,
    RPN = 303,
    RPN_INCREMENT = 304,
    RPN_DECREMENT = 305,
};

inline bool IsSequenceCode(int32_t status) { return status >= NRPN && status <= RPN_DECREMENT; }

struct MidiRule {
    int32_t channel_in;  // 0-15 or ANY_VALUE
    int32_t status_in;
    int32_t data1_min_in, data1_max_in;
    int32_t data2_min_in, data2_max_in;
    char pass_on;  // 'Y', 'N', or 0 (not set, acts as 'Y')
    int32_t channel_out;  // 0-15 or ANY_VALUE (keep)
    int32_t status_out;   // a status code, or ANY_VALUE (keep)
    int32_t data1_min_out, data1_max_out;
    int32_t data2_min_out, data2_max_out;
    char modifier1, modifier2;  // '<', '>' or 0
};

// Every field 0: matches nothing (no message has status 0).
constexpr MidiRule kClearedRule = {};

// Reads one rule text into rule. The entry is cleared first; a text that
// is not a rule (fewer than thirteen fields, a status word not in the list,
// a channel that is neither "*" nor 1-16) leaves it cleared and returns
// false. The whole text takes part, however long.
bool ParseRule(std::string_view text, MidiRule& rule);
// A null text reads as an empty one.
bool ParseRule(const char* text, MidiRule& rule);

// The rule table and how far the engine reads into it.
struct RuleTable {
    // Before the first rule source is read there is no table: messages pass
    // as if no rule existed, and Rule pin changes are ignored.
    bool exists = false;
    std::vector<MidiRule> entries;
    // The highest index at which a rule read successfully since the table
    // was last loaded from a file.
    int32_t last_rule = 0;

    // A new table of count cleared entries.
    void Rebuild(size_t count) {
        exists = true;
        entries.assign(count, kClearedRule);
    }
    // Reads text into entry index (which must exist), raising last_rule
    // on success.
    bool Read(size_t index, std::string_view text);
    bool Read(size_t index, const char* text) {
        return Read(index, text ? std::string_view(text) : std::string_view());
    }
    // The number of entries the engine tries, in order: those up to
    // last_rule, never past the table's end.
    size_t ActiveCount() const;
};

}  // namespace midi_rules
