/*
 * Splits a comma-separated list text into two parallel vectors, item texts and 16-bit values, and
 * answers lookups by position, text, value or nearest value. Parse hands each non-empty piece to
 * Append, which carries the running value from item to item through a reference; if nothing was
 * read, Reset puts in the placeholder. The lookups by position and NearestIndex read an element
 * without checking for an empty list, so Reset or Parse must have run before them.
 */
#include "choice_list.h"

#include <cstdlib>

#include "converter_text.h"

namespace converters {

namespace {
const char kPlaceholder[] = "<NO LIST>";
}

void ChoiceList::Reset() {
    m_items.assign(1, kPlaceholder);
    m_values.assign(1, 0);
    m_placeholder = true;
}

// One item: "text=value" sets the running value; values are kept modulo
// 2^16 while the running value counts on in 32 bits (wrapping, not
// overflowing, past the top).
void ChoiceList::Append(const std::string& item, int32_t& next_value) {
    std::string text = item;
    const size_t equals = text.find('=');
    // An item that begins with '=' has no name, so it stays whole as text and takes the running
    // value.
    if (equals != std::string::npos && equals > 0) {
        // "a=5,b,c=2,d" gives the values 5, 6, 2, 3.
        next_value = TextToInt(text.substr(equals + 1));
        text.resize(equals);
    }
    m_items.push_back(text);
    m_values.push_back(static_cast<int16_t>(static_cast<uint16_t>(next_value)));
    next_value = static_cast<int32_t>(static_cast<uint32_t>(next_value) + 1u);
}

void ChoiceList::Parse(const std::string& text) {
    m_placeholder = false;
    m_items.clear();
    m_values.clear();
    int32_t next_value = 0;
    size_t start = 0;
    while (m_items.size() < kMaxItems) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        // Skipped empty pieces do not advance the running value: "a,,b" gives a 0 and b 1.
        if (end > start) Append(text.substr(start, end - start), next_value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (m_items.empty()) Reset();
}

int16_t ChoiceList::Clamped(int16_t index) const {
    if (index < 0) return 0;
    // The cast cannot wrap, since Parse stops at 32767 items.
    if (index >= Count()) return static_cast<int16_t>(Count() - 1);
    return index;
}

int16_t ChoiceList::ValueAtIndex(int16_t index) const { return m_values[Clamped(index)]; }

std::string ChoiceList::TextAtIndex(int16_t index) const { return m_items[Clamped(index)]; }

int16_t ChoiceList::IndexOfValue(int32_t value) const {
    // Narrowed the same way as in Append, so 65535 finds an item stored as -1.
    const int16_t wanted = static_cast<int16_t>(static_cast<uint16_t>(value));
    for (int16_t i = 0; i < Count(); ++i)
        if (m_values[i] == wanted) return i;
    return -1;
}

int16_t ChoiceList::IndexOfText(const std::string& text) const {
    for (int16_t i = 0; i < Count(); ++i)
        if (m_items[i] == text) return i;
    return -1;
}

int16_t ChoiceList::IndexOfTextOrZero(const std::string& text) const {
    const int16_t index = IndexOfText(text);
    return index < 0 ? 0 : index;
}

int16_t ChoiceList::NearestIndex(int16_t x) const {
    // 16-bit values widened to 32 bits: no distance overflows.
    int16_t best = 0;
    int32_t best_distance = std::abs(int32_t(x) - int32_t(m_values[0]));
    for (int16_t i = 1; i < Count(); ++i) {
        const int32_t distance = std::abs(int32_t(x) - int32_t(m_values[i]));
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

std::string ChoiceList::ItemLabel(int16_t index) const {
    const bool inside = index >= 0 && index < Count();
    return IntToText(index) + " - " + (inside ? m_items[index] : std::string("???"));
}

}  // namespace converters
