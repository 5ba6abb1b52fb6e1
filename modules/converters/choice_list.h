// The choices of a list pin as the converters read them from its list text:
// item texts (in the system code page) and their 16-bit values, and the
// lookups the conversions use. Free of framework types, so that parsing and
// lookups are tested alone.
//
// List text: items separated by commas; an item "name=number" sets the
// running value (strtol, base 0), otherwise each item takes the running
// value, which then counts on by one. Empty items are skipped. Item texts
// are not trimmed. Ranges ("range 0,10") are not understood: such a text is
// read as ordinary items. At most kMaxItems items are kept: the lookups
// count and index in 16 bits, so items past that could never be chosen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace converters {

struct ChoiceList {
    static constexpr size_t kMaxItems = 32767;

    std::vector<std::string> m_items;
    std::vector<int16_t> m_values;  // always as long as m_items
    // True while the list holds only the placeholder because no item was read.
    bool m_placeholder = false;

    // Back to the one placeholder item "<NO LIST>" with value 0.
    void Reset();
    // Rebuilds the list from a list text; no item gives the placeholder. The
    // text past item kMaxItems is ignored.
    void Parse(const std::string& text);

    // Lookups. They need a non-empty list (the placeholder at least). An
    // index with bit 15 set counts as 0, one at or past the count as the last.
    int16_t ValueAtIndex(int16_t index) const;
    std::string TextAtIndex(int16_t index) const;
    // The first index whose value equals the low 16 bits of value, else -1.
    int16_t IndexOfValue(int32_t value) const;
    // The first index whose text equals text exactly, else -1 (or 0).
    int16_t IndexOfText(const std::string& text) const;
    int16_t IndexOfTextOrZero(const std::string& text) const;
    // The index of the value nearest to x; the lowest index wins a tie.
    int16_t NearestIndex(int16_t x) const;
    // "<index> - <text>", with "???" for an index outside the list.
    std::string ItemLabel(int16_t index) const;

    int16_t Count() const { return static_cast<int16_t>(m_items.size()); }

private:
    int16_t Clamped(int16_t index) const;
    void Append(const std::string& item, int32_t& next_value);
};

}  // namespace converters
