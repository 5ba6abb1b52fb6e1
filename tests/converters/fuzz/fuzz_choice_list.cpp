// libFuzzer target: the converters' list texts and float choices.
//
//   bytes 0-3   a float, little-endian (any bits: NaN, infinities, denormals)
//   byte 4      rounding mode
//   byte 5      chooseBy, signed
//   byte 6      bit 0: check against the list; bits 1-7 all set: the list
//               text is repeated up to 72 KiB, so that lists longer than the
//               16-bit indices reach are tried (rarely: they are slow)
//   bytes 7...  the list text
//
// ChoiceList::Parse is checked against a reading of the text written here
// (non-empty comma-separated items, "name=number" setting the running
// value, values kept to 16 bits, at most kMaxItems items), the lookups against the items read, and
// RoundChoice, NarrowChoice and ChoiceFromFloat against what they promise:
// the nearest integer or the not-a-choice mark, and a list value whenever
// the list decides.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "choice_list.h"
#include "choice_rounding.h"
#include "fuzz_check.h"

namespace {

using converters::ChoiceList;

constexpr size_t kLongText = 72 * 1024;
constexpr int32_t kNotAChoice = std::numeric_limits<int32_t>::min();

struct Expected {
    std::vector<std::string> items;
    std::vector<int16_t> values;
};

Expected Read(const std::string& text) {
    Expected e;
    int32_t next = 0;
    size_t start = 0;
    while (e.items.size() < ChoiceList::kMaxItems) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        if (end > start) {
            std::string item = text.substr(start, end - start);
            const size_t equals = item.find('=');
            if (equals != std::string::npos && equals > 0) {
                next = static_cast<int32_t>(std::strtol(item.c_str() + equals + 1, nullptr, 0));
                item.resize(equals);
            }
            e.items.push_back(item);
            e.values.push_back(static_cast<int16_t>(static_cast<uint16_t>(next)));
            next = static_cast<int32_t>(static_cast<uint32_t>(next) + 1u);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return e;
}

bool InList(const ChoiceList& list, int32_t v) {
    for (int16_t value : list.m_values)
        if (value == v) return true;
    return false;
}

size_t Clamped(int16_t index, size_t count) {
    if (index < 0) return 0;
    return size_t(index) >= count ? count - 1 : size_t(index);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t header[7] = {};
    std::memcpy(header, data, size < 7 ? size : 7);
    float f;
    std::memcpy(&f, header, 4);
    const int32_t mode = header[4];
    const int16_t choose_by = static_cast<int8_t>(header[5]);
    const bool check = (header[6] & 1) != 0;
    const std::string piece(reinterpret_cast<const char*>(data) + (size < 7 ? size : 7),
                            size < 7 ? 0 : size - 7);
    std::string text = piece;
    if ((header[6] >> 1) == 0x7F)
        while (!piece.empty() && text.size() + piece.size() <= kLongText) text += piece;

    // The list read, and what it must hold.
    ChoiceList list;
    list.Parse(text);
    const Expected e = Read(text);
    FUZZ_CHECK(list.m_values.size() == list.m_items.size());
    if (e.items.empty()) {
        FUZZ_CHECK(list.m_placeholder);
        FUZZ_CHECK(list.m_items.size() == 1 && list.m_items[0] == "<NO LIST>");
        FUZZ_CHECK(list.m_values[0] == 0);
    } else {
        FUZZ_CHECK(!list.m_placeholder);
        FUZZ_CHECK(list.m_items == e.items);
        FUZZ_CHECK(list.m_values == e.values);
    }
    const size_t count = list.m_items.size();

    // Lookups at indices from the float's bits and around the list's ends.
    int16_t low, high;
    std::memcpy(&low, header, 2);
    std::memcpy(&high, header + 2, 2);
    const int16_t end = static_cast<int16_t>(count);
    for (int16_t index : {low, high, int16_t(0), int16_t(-1), int16_t(end - 1), end,
                          int16_t(32767), int16_t(-32768)}) {
        const size_t at = Clamped(index, count);
        FUZZ_CHECK(list.ValueAtIndex(index) == list.m_values[at]);
        FUZZ_CHECK(list.TextAtIndex(index) == list.m_items[at]);
        const bool inside = index >= 0 && size_t(index) < count;
        FUZZ_CHECK(list.ItemLabel(index) == std::to_string(index) + " - " +
                                                (inside ? list.m_items[index] : "???"));
    }
    FUZZ_CHECK(count <= ChoiceList::kMaxItems && list.Count() == static_cast<int16_t>(count));
    for (size_t k : {size_t(0), count / 2, count - 1}) {
        const int16_t found = list.IndexOfValue(list.m_values[k]);
        FUZZ_CHECK(found >= 0 && size_t(found) <= k && list.m_values[found] == list.m_values[k]);
        const int16_t by_text = list.IndexOfText(list.m_items[k]);
        FUZZ_CHECK(by_text >= 0 && size_t(by_text) <= k && list.m_items[by_text] == list.m_items[k]);
    }
    for (int16_t x : {low, high}) {
        const int16_t nearest = list.NearestIndex(x);
        FUZZ_CHECK(nearest >= 0 && size_t(nearest) < count);
        const int32_t best = std::abs(int32_t(x) - list.m_values[nearest]);
        for (size_t i = 0; i < count; ++i) {
            const int32_t distance = std::abs(int32_t(x) - list.m_values[i]);
            FUZZ_CHECK(distance > best || (distance == best && i >= size_t(nearest)));
        }
    }

    // The float's choice.
    const double bias = converters::RoundingBias(mode);
    FUZZ_CHECK(bias == converters::RoundingBias(0) || bias == converters::RoundingBias(1) ||
               bias == converters::RoundingBias(2));
    const int32_t rounded = converters::RoundChoice(f, bias);
    const double x = static_cast<double>(f) - bias;
    if (std::isnan(x) || x < -2147483648.5 || x >= 2147483647.5) {
        FUZZ_CHECK(rounded == kNotAChoice);
    } else {
        FUZZ_CHECK(std::fabs(double(rounded) - x) <= 0.5);
    }
    const int16_t narrow = converters::NarrowChoice(rounded);
    if (rounded == kNotAChoice) {
        FUZZ_CHECK(narrow == 0);
    } else {
        FUZZ_CHECK(narrow == (rounded > 32767 ? 32767 : rounded < -32768 ? -32768 : rounded));
    }
    const int32_t fallback = int32_t(low) * 3;
    const int32_t choice =
        converters::ChoiceFromFloat(list, f, choose_by, check, bias, fallback);
    if (check || choose_by == converters::BY_INDEX) {
        FUZZ_CHECK(InList(list, choice));
    } else if (choose_by == converters::BY_VALUE) {
        FUZZ_CHECK(choice == rounded);
    } else {
        FUZZ_CHECK(choice == fallback);
    }
    return 0;
}
