#include "vx_sdk2/it_enum_list.h"

#include <string>

namespace {

const std::u16string::size_type kNone = std::u16string::npos;

// 32-bit two's-complement addition, free of signed overflow: a list value
// of 2147483647 followed by an item without a value counts on to -2147483648.
int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

std::u16string Decimal(int32_t v) {
    const std::string digits = std::to_string(v);
    return std::u16string(digits.begin(), digits.end());
}

// White space as the C locale knows it.
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The value of c as a digit, or 36 when it is none in any radix.
int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return 36;
}

}  // namespace

it_enum_list::it_enum_list(const std::u16string& list) : m_list(list) {
    m_range = m_list.compare(0, 5, u"range") == 0;
    if (!m_range) return;
    // "range", one skipped character, then "lo,hi". A text of five characters
    // has no bound text at all: an empty range.
    if (m_list.size() < 6) {
        m_range_empty = true;
        return;
    }
    const std::u16string r = m_list.substr(6);
    const auto p = r.find(u',');
    if (!VX_GUARD(p != kNone, "p != -1", "it_enum_list", 27)) {
        m_range_empty = true;
        return;
    }
    m_range_lo = ToInt(r, 10);  // stops at the comma
    m_range_hi = ToInt(r.substr(p + 1), 10);
}

void it_enum_list::First() {
    if (m_range) {
        m_value = WrapAdd(m_range_lo, -1);
    } else {
        m_range_lo = 0;
        m_value = -1;
    }
    m_index = -1;
    Next();
}

void it_enum_list::Next() {
    // A range ends after its top value, also when the top is the largest
    // int, where counting on would wrap to the smallest and walk 2^32 values.
    if (m_range && m_index >= 0 && m_value == m_range_hi) {
        m_index = -1;
        return;
    }
    m_index = WrapAdd(m_index, 1);
    m_value = WrapAdd(m_value, 1);

    if (m_range) {
        if (m_range_empty) {
            m_index = -1;
            return;
        }
        m_text = Decimal(m_value);
        if (m_value > m_range_hi) m_index = -1;
        return;
    }

    const auto s = static_cast<std::u16string::size_type>(m_range_lo);
    auto d = m_list.find(u',', s);
    if (d == kNone) {
        if (s >= m_list.size()) {
            m_index = -1;
            return;
        }
        d = m_list.size();  // the last item runs to the end
    }
    m_text = m_list.substr(s, d - s);

    // "name=value"; an "=" in the first position belongs to the display text.
    const auto e = m_text.find(u'=');
    if (e != kNone && e > 0) {
        m_value = ToInt(m_text.substr(e + 1), 10);
        m_text.resize(e);
    }
    m_range_lo = static_cast<int32_t>(d + 1);

    const auto first = m_text.find_first_not_of(u' ');
    if (first == kNone) {
        m_text.clear();
    } else {
        const auto last = m_text.find_last_not_of(u' ');
        m_text = m_text.substr(first, last - first + 1);
    }
}

bool it_enum_list::FindIndex(int32_t index) {
    First();
    while (!IsDone() && m_index != index) Next();
    return !IsDone();
}

bool it_enum_list::FindValue(int32_t value) {
    First();
    while (!IsDone() && m_value != value) Next();
    return !IsDone();
}

int32_t it_enum_list::Size() const {
    if (m_range) {
        if (m_range_empty) return 0;
        const int64_t span = int64_t(m_range_hi) - int64_t(m_range_lo);
        // Wraps like 32-bit arithmetic for the one span that does not fit.
        return static_cast<int32_t>(static_cast<uint32_t>((span < 0 ? -span : span) + 1));
    }
    int32_t size = 1;
    for (std::u16string::size_type i = 1; i < m_list.size(); ++i) {
        if (m_list[i] == u',') ++size;
    }
    return size;
}

int32_t it_enum_list::ValidValue(const std::u16string& list, int32_t v) {
    it_enum_list it(list);
    if (it.FindValue(v)) return v;
    it.First();
    return it.IsDone() ? 0 : it.m_value;
}

bool it_enum_list::IsValidValue(const std::u16string& list, int32_t v) {
    it_enum_list it(list);
    return it.FindValue(v);
}

int32_t it_enum_list::ToInt(const std::u16string& text, int radix) {
    if (radix < 0 || radix == 1 || radix > 36) return 0;
    const auto n = text.size();
    std::u16string::size_type i = 0;
    while (i < n && IsSpace(text[i])) ++i;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    // A "0x" prefix counts only when a hexadecimal digit follows it;
    // otherwise the "0" alone is the number.
    const bool hex_prefix = i + 2 < n && text[i] == u'0' &&
                            (text[i + 1] == u'x' || text[i + 1] == u'X') &&
                            DigitValue(text[i + 2]) < 16;
    if ((radix == 0 || radix == 16) && hex_prefix) {
        radix = 16;
        i += 2;
    } else if (radix == 0) {
        radix = (i < n && text[i] == u'0') ? 8 : 10;
    }

    // Accumulate the magnitude; past the limit only the digits are consumed.
    const uint64_t limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
    uint64_t magnitude = 0;
    bool clamped = false;
    for (; i < n; ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= radix) break;
        if (!clamped) {
            magnitude = magnitude * uint64_t(radix) + uint64_t(digit);
            if (magnitude > limit) clamped = true;
        }
    }
    if (clamped) magnitude = limit;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                    : static_cast<int32_t>(magnitude);
}
