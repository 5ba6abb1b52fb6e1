// The rule file of midi_rule_rewriter: a text file, one rule per line (LF or
// CR LF line ends, the last line may lack one, a UTF-8 byte-order mark at
// the start is skipped). Lines that are not rules leave cleared entries,
// which match nothing, so the rules in effect are the lines that read, in
// file order. Free of any framework type.
#pragma once

#include <cstddef>
#include <string_view>

#include "midi_rule.h"

namespace midi_rules {

// Larger files are refused like unreadable ones: a rule is a short line, and
// every line costs a table entry.
constexpr size_t kMaxRuleFileBytes = 256 * 1024;

// Replaces table with one entry per line of text; last_rule starts from 0.
void ReadRuleText(std::string_view text, RuleTable& table);

// Reads the file at path whole and replaces table with its rules. A file
// that cannot be opened or read, that is not a regular file (a FIFO, a
// folder, a device), or that is larger than kMaxRuleFileBytes,
// leaves table as it was and returns false.
bool LoadRuleFile(const char* path, RuleTable& table);

}  // namespace midi_rules
