#include "midi_rule_file.h"

#include <cstdio>
#include <string>

#include "vx_sdk2/regular_file.h"

namespace midi_rules {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The lines of text: each ends at a line feed; a last line without one
// counts when it is not empty. A carriage return before the line feed is a
// rule separator, so it needs no removing.
template <class F>
void ForEachLine(std::string_view text, F&& line) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        line(text.substr(start, end - start));
        start = end + 1;
    }
}

// The whole file, or false when it cannot be read or is too large.
bool ReadWhole(const char* path, std::string& contents) {
    std::FILE* file = vx::OpenRegularFile(path);
    if (file == nullptr) return false;
    contents.clear();
    char chunk[4096];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, file);
        contents.append(chunk, n);
        if (contents.size() > kMaxRuleFileBytes) {
            ok = false;
            break;
        }
        if (n < sizeof chunk) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    return ok;
}

}  // namespace

void ReadRuleText(std::string_view text, RuleTable& table) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    size_t lines = 0;
    ForEachLine(text, [&](std::string_view) { ++lines; });
    table.Rebuild(lines);
    table.last_rule = 0;
    size_t index = 0;
    ForEachLine(text, [&](std::string_view line) { table.Read(index++, line); });
}

bool LoadRuleFile(const char* path, RuleTable& table) {
    if (path == nullptr || path[0] == '\0') return false;
    std::string contents;
    if (!ReadWhole(path, contents)) return false;
    ReadRuleText(contents, table);
    return true;
}

}  // namespace midi_rules
