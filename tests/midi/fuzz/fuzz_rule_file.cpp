// libFuzzer target: a rule file of any bytes, loaded from disk and from
// memory. Both must give the same table: one entry per line, every entry a
// legal rule or cleared, and the highest rule read inside the table. The
// file on disk is the scratch file of fuzz_scratch_file.h, in a folder of its
// own under the temporary folder (TMPDIR, else /tmp).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "fuzz_scratch_file.h"
#include "midi_rule.h"
#include "midi_rule_file.h"

namespace {

size_t CountLines(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t lines = 0, start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        ++lines;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MakeScratchFile("fuzz_rule_file_", "rules.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace midi_rules;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    RuleTable from_text;
    from_text.last_rule = 12345;
    ReadRuleText(text, from_text);
    FUZZ_CHECK(from_text.exists);
    FUZZ_CHECK(from_text.entries.size() == CountLines(text));
    FUZZ_CHECK(from_text.last_rule >= 0);
    FUZZ_CHECK(from_text.entries.empty() ||
               size_t(from_text.last_rule) < from_text.entries.size());
    FUZZ_CHECK(from_text.ActiveCount() <= from_text.entries.size());
    for (const MidiRule& r : from_text.entries)
        midi_fuzz::CheckRule(r, !midi_fuzz::IsCleared(r));

    RuleTable from_file;
    const bool loaded = LoadRuleFile(fuzz::WriteScratchFile(data, size).c_str(), from_file);
    FUZZ_CHECK(loaded == (size <= kMaxRuleFileBytes));
    if (loaded) {
        FUZZ_CHECK(from_file.entries.size() == from_text.entries.size());
        FUZZ_CHECK(from_file.last_rule == from_text.last_rule);
        for (size_t i = 0; i < from_text.entries.size(); ++i)
            FUZZ_CHECK(midi_fuzz::SameRule(from_file.entries[i], from_text.entries[i]));
    }
    return 0;
}
