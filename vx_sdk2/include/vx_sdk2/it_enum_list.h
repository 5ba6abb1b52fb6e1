// it_enum_list: walks the UTF-16 list text of an enumeration pin item by
// item, giving each item's index, integer value and display text.
//
//   "a,b=5,c"      items a = 0, b = 5, c = 6 (a value counts up from the last)
//   "range 0,127"  items 0 to 127, each with its decimal text
#pragma once

#include <cstdint>
#include <string>

#include "vx_sdk2/vx_assert.h"

class it_enum_list {
public:
    explicit it_enum_list(const std::u16string& list);

    void First();
    void Next();
    bool IsDone() const { return m_index == -1; }
    // The current item; reading index or value once the iteration is done
    // stops builds with assertions.
    int32_t CurrentIndex() const {
        VX_ASSERT(!IsDone(), "!IsDone()", "it_enum_list.h", 21);
        return m_index;
    }
    int32_t CurrentValue() const {
        VX_ASSERT(!IsDone(), "!IsDone()", "it_enum_list.h", 21);
        return m_value;
    }
    const std::u16string& CurrentText() const { return m_text; }

    // Restart and step until the current index (value) matches; the iterator
    // stays on the match, or is done when there is none.
    bool FindIndex(int32_t index);
    bool FindValue(int32_t value);
    // Range: |hi - lo| + 1. List: 1 + the commas after the first character.
    int32_t Size() const;

    // v when an item of the list has value v, else the first item's value,
    // else 0.
    static int32_t ValidValue(const std::u16string& list, int32_t v);
    static bool IsValidValue(const std::u16string& list, int32_t v);
    // Leading white space, an optional sign, then digits of the radix up to
    // the first other character; no digits gives 0. Radix 0 reads a "0x"
    // prefix as hexadecimal and a leading 0 as octal, and radix 16 accepts
    // "0x" too. Results beyond 32 bits are clamped to the 32-bit limits; an
    // unusable radix gives 0.
    static int32_t ToInt(const std::u16string& text, int radix);

private:
    std::u16string m_list;
    int32_t m_index = -1;
    int32_t m_value = 0;
    std::u16string m_text;
    bool m_range = false;
    int32_t m_range_lo = 0;  // range: low bound; list: where the next item starts
    int32_t m_range_hi = 0;
    // A range text whose bounds cannot be read (no bound text, or no comma
    // between the bounds): it has no items and Size 0.
    bool m_range_empty = false;
};
