// The host's reading of an enumeration list text: items
// separated by commas, each a display text (trimmed) optionally followed by
// "=value" (values otherwise count up from the previous one, starting at 0);
// or "range", one further character, then "low,high".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxhost {

struct EnumItem {
    std::string text;
    int32_t value = 0;
};

struct EnumList {
    bool is_range = false;
    int32_t low = 0;
    int32_t high = 0;
    std::vector<EnumItem> items;

    static EnumList Parse(const std::string& text);

    // The value an item text names (exact match first, then ignoring case),
    // or, failing that, the text read as an integer that Holds. Nothing when
    // neither fits.
    std::optional<int32_t> ValueOf(const std::string& text) const;
    // Whether value is one of the list's values (within low..high for a
    // range; any value for a list without items).
    bool Holds(int32_t value) const;
    // The first item's value (a range's low bound); 0 for an empty list.
    int32_t FirstValue() const;
    // The item holding value, or null.
    const EnumItem* ItemFor(int32_t value) const;
};

}  // namespace vxhost
