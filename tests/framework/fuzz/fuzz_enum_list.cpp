// libFuzzer target: an enumeration list text of any characters, walked by
// it_enum_list item by item. Bytes are characters 0-254; the byte 255 takes
// the next two bytes as one UTF-16 unit (little-endian).
//
// Built without framework assertions: a range text without a comma between
// its bounds is then an empty range, as in a release build.
//
// Checked against a reading of the text written here: for a list, one item
// per comma-separated piece (a last empty piece is none), its text the
// piece before an "=" past the first character with the spaces around it
// trimmed, its value the number after the "=" or one more than the value
// before; for a range "range?lo,hi", the values lo to hi, each named by its
// decimal text (a range whose top is 2147483647 ends there). Indices count
// from 0, the searches land on the items
// walked, and ToInt reads as strtol (whose long is 32 bits here).
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "vx_sdk2/it_enum_list.h"

namespace {

// Ranges are walked this far at most (a range may hold 2^32 items).
constexpr int32_t kMaxRangeItems = 4096;

struct Item {
    int32_t value;
    std::u16string text;
};

int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

std::u16string Text(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            text.push_back(static_cast<char16_t>(data[i + 1] | data[i + 2] << 8));
            i += 2;
        } else {
            text.push_back(data[i]);
        }
    }
    return text;
}

std::u16string Trimmed(const std::u16string& s) {
    const size_t first = s.find_first_not_of(u' ');
    if (first == std::u16string::npos) return u"";
    return s.substr(first, s.find_last_not_of(u' ') - first + 1);
}

std::u16string Decimal(int32_t v) {
    const std::string digits = std::to_string(v);
    return std::u16string(digits.begin(), digits.end());
}

// ToInt against strtol, for texts strtol can read (characters below 128).
void CheckToInt(const std::u16string& text) {
    std::string narrow;
    for (char16_t c : text) {
        if (c >= 0x80) return;
        narrow.push_back(static_cast<char>(c));
    }
    for (int radix : {0, 8, 10, 16, 36}) {
        errno = 0;
        const long expected = std::strtol(narrow.c_str(), nullptr, radix);
        FUZZ_CHECK(it_enum_list::ToInt(text, radix) == expected);
    }
    FUZZ_CHECK(it_enum_list::ToInt(text, 1) == 0);
    FUZZ_CHECK(it_enum_list::ToInt(text, 37) == 0);
}

std::vector<Item> ListItems(const std::u16string& list) {
    std::vector<Item> items;
    int32_t value = -1;
    size_t start = 0;
    while (start < list.size() || (start == 0 && !list.empty())) {
        size_t end = list.find(u',', start);
        if (end == std::u16string::npos) end = list.size();
        std::u16string piece = list.substr(start, end - start);
        value = WrapAdd(value, 1);
        const size_t equals = piece.find(u'=');
        if (equals != std::u16string::npos && equals > 0) {
            value = it_enum_list::ToInt(piece.substr(equals + 1), 10);
            CheckToInt(piece.substr(equals + 1));
            piece.resize(equals);
        }
        items.push_back({value, Trimmed(piece)});
        start = end + 1;
    }
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string list = Text(data, size);
    CheckToInt(list);
    it_enum_list it(list);

    const bool range = list.compare(0, 5, u"range") == 0;
    std::vector<Item> items;
    bool cut = false;  // a range walked only in part
    if (range) {
        const size_t comma = list.size() > 6 ? list.find(u',', 6) : std::u16string::npos;
        if (comma == std::u16string::npos) {
            FUZZ_CHECK(it.Size() == 0);
        } else {
            const int32_t lo = it_enum_list::ToInt(list.substr(6), 10);
            const int32_t hi = it_enum_list::ToInt(list.substr(comma + 1), 10);
            const int64_t span = int64_t(hi) - int64_t(lo);
            FUZZ_CHECK(it.Size() ==
                       static_cast<int32_t>(static_cast<uint32_t>((span < 0 ? -span : span) + 1)));
            // A range ends at its top value, 2147483647 included.
            if (lo <= hi) {
                int32_t v = lo;
                for (;;) {
                    items.push_back({v, Decimal(v)});
                    if (v == hi || items.size() >= kMaxRangeItems) break;
                    v = WrapAdd(v, 1);
                }
                cut = v != hi;
            }
        }
    } else {
        items = ListItems(list);
        size_t commas = 0;
        for (size_t i = 1; i < list.size(); ++i) commas += list[i] == u',';
        FUZZ_CHECK(it.Size() == static_cast<int32_t>(1 + commas));
    }

    // Walk every item.
    size_t n = 0;
    for (it.First(); !it.IsDone() && n < items.size(); it.Next(), ++n) {
        FUZZ_CHECK(it.CurrentIndex() == static_cast<int32_t>(n));
        FUZZ_CHECK(it.CurrentValue() == items[n].value);
        FUZZ_CHECK(it.CurrentText() == items[n].text);
    }
    FUZZ_CHECK(n == items.size());
    FUZZ_CHECK(it.IsDone() != cut);

    // The searches, for the first, a middle and the last item.
    if (!items.empty()) {
        for (size_t k : {size_t(0), items.size() / 2, items.size() - 1}) {
            FUZZ_CHECK(it.FindIndex(static_cast<int32_t>(k)));
            FUZZ_CHECK(it.CurrentValue() == items[k].value);
            FUZZ_CHECK(it.CurrentText() == items[k].text);
            const int32_t v = items[k].value;
            FUZZ_CHECK(it.FindValue(v));
            FUZZ_CHECK(it.CurrentValue() == v);
            FUZZ_CHECK(it.CurrentIndex() <= static_cast<int32_t>(k));
            FUZZ_CHECK(it_enum_list::IsValidValue(list, v));
            FUZZ_CHECK(it_enum_list::ValidValue(list, v) == v);
        }
    }
    if (!cut) {
        FUZZ_CHECK(!it.FindIndex(static_cast<int32_t>(items.size())));
        FUZZ_CHECK(it.IsDone());
        FUZZ_CHECK(!it.FindIndex(-1));
    }
    return 0;
}
