#include "vx_host/enum_list.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vxhost {

namespace {

// Display texts lose spaces at both ends.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return s.substr(b, e - b);
}

// The list's own numbers: leading white space and a sign, digits up to the
// first other character, 0 without digits; kept within 32 bits.
int32_t ReadBase10(const std::string& text) {
    const long v = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, v)));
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
    if (text.compare(0, 5, "range") == 0) {
        // "range", one further character, then "low,high". A range text
        // without both bounds is an empty range.
        list.is_range = true;
        const size_t comma = text.size() > 6 ? text.find(',', 6) : std::string::npos;
        if (comma == std::string::npos) {
            list.low = 0;
            list.high = -1;
        } else {
            list.low = ReadBase10(text.substr(6, comma - 6));
            list.high = ReadBase10(text.substr(comma + 1));
        }
        return list;
    }
    // Items run to the next comma; a comma at the very end starts no item.
    int32_t next = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(start, comma - start);
        // An "=" in the first place belongs to the display text.
        const size_t eq = item.find('=');
        if (eq != std::string::npos && eq > 0) {
            next = ReadBase10(item.substr(eq + 1));
            item = item.substr(0, eq);
        }
        list.items.push_back(EnumItem{Trim(item), next});
        next = static_cast<int32_t>(static_cast<uint32_t>(next) + 1u);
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

int32_t EnumList::FirstValue() const {
    if (is_range) return low;
    return items.empty() ? 0 : items.front().value;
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
