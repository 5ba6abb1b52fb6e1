#include "vx_host/enum_list.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

namespace vxhost {

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

std::optional<int32_t> ReadInt(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (errno != 0 || end == t.c_str() || *end != '\0') return std::nullopt;
    return static_cast<int32_t>(v);
}

}  // namespace

EnumList EnumList::Parse(const std::string& text) {
    EnumList list;
    if (text.size() > 6 && text.compare(0, 5, "range") == 0) {
        // "range", one further character, then "low,high".
        const std::string rest = text.substr(6);
        const size_t comma = rest.find(',');
        const auto low = ReadInt(rest.substr(0, comma));
        const auto high = comma == std::string::npos ? std::nullopt : ReadInt(rest.substr(comma + 1));
        if (low && high) {
            list.is_range = true;
            list.low = *low;
            list.high = *high;
            return list;
        }
    }
    int32_t next = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(start, comma - start);
        EnumItem entry;
        const size_t eq = item.find('=');
        if (eq != std::string::npos) {
            const auto v = ReadInt(item.substr(eq + 1));
            if (v) next = *v;
            item = item.substr(0, eq);
        }
        entry.text = Trim(item);
        entry.value = next++;
        if (!(text.empty() && list.items.empty())) list.items.push_back(entry);
        start = comma + 1;
    }
    return list;
}

std::optional<int32_t> EnumList::ValueOf(const std::string& text) const {
    const std::string t = Trim(text);
    for (const EnumItem& item : items)
        if (item.text == t) return item.value;
    for (const EnumItem& item : items)
        if (strcasecmp(item.text.c_str(), t.c_str()) == 0) return item.value;
    const auto v = ReadInt(t);
    if (!v || !Holds(*v)) return std::nullopt;
    return v;
}

bool EnumList::Holds(int32_t value) const {
    if (is_range) return value >= low && value <= high;
    return items.empty() || ItemFor(value) != nullptr;
}

const EnumItem* EnumList::ItemFor(int32_t value) const {
    for (const EnumItem& item : items)
        if (item.value == value) return &item;
    return nullptr;
}

}  // namespace vxhost
