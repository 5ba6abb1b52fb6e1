// libFuzzer target: a rule file of any bytes, loaded from disk and from
// memory. Both must give the same table: one entry per line, every entry a
// legal rule or cleared, and the highest rule read inside the table.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "midi_rule.h"
#include "midi_rule_file.h"

namespace {

// One scratch file per fuzzing process.
const std::string& ScratchPath() {
    static const std::string path =
        "/tmp/fuzz_rule_file_" + std::to_string(static_cast<long>(getpid())) + ".txt";
    return path;
}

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

    std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
    RuleTable from_file;
    const bool loaded = LoadRuleFile(ScratchPath().c_str(), from_file);
    std::remove(ScratchPath().c_str());
    FUZZ_CHECK(loaded == (size <= kMaxRuleFileBytes));
    if (loaded) {
        FUZZ_CHECK(from_file.entries.size() == from_text.entries.size());
        FUZZ_CHECK(from_file.last_rule == from_text.last_rule);
        for (size_t i = 0; i < from_text.entries.size(); ++i)
            FUZZ_CHECK(midi_fuzz::SameRule(from_file.entries[i], from_text.entries[i]));
    }
    return 0;
}
