// libFuzzer target: one rule text of any bytes. The reader must accept only
// rules whose channels, statuses, pass flag and modifiers are legal, leave
// a cleared entry otherwise, and read a zero-terminated text the same way.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "midi_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace midi_rules;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    MidiRule rule;
    std::memset(&rule, 0x5A, sizeof rule);  // left over from an earlier reading
    const bool read = ParseRule(text, rule);
    midi_fuzz::CheckRule(rule, read);

    // The same bytes as a C text end at their first zero byte.
    const std::string c_text(text.substr(0, text.find('\0')));
    MidiRule from_c;
    const bool read_c = ParseRule(c_text.c_str(), from_c);
    if (c_text.size() == size) {
        FUZZ_CHECK(read_c == read);
        FUZZ_CHECK(midi_fuzz::SameRule(from_c, rule));
    }
    midi_fuzz::CheckRule(from_c, read_c);
    return 0;
}
