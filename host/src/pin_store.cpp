/*
 * Converts a pin's value to and from its panel state, a 32-bit word or a text.
 * PanelWordFromRequest holds the encoding of each data type; PanelWord goes through it, and
 * PanelWordValue leads back. InitPanelState derives the panel state from the pin's value, so that
 * value must be set first; afterwards StorePanelWord and StorePanelText carry panel writes over
 * into the value.
 */
#include "vx_host/pin_store.h"

#include <cmath>
#include <cstring>

#include "vx_host/values.h"

namespace vxhost {

namespace {

// The bits are copied, not converted: 1.0f becomes 0x3F800000. A pointer cast instead of memcpy
// would break the aliasing rules.
uint32_t FloatBits(float f) {
    uint32_t word;
    std::memcpy(&word, &f, sizeof word);
    return word;
}

float BitsFloat(uint32_t word) {
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

}  // namespace

bool IsFloatPin(const PinInfo& pin) {
    return pin.datatype == DT_FLOAT32 || pin.datatype == DT_FSAMPLE;
}

uint32_t PanelWord(const PinInfo& pin, const PinValue& value) {
    // The value as HG_SET_VALUE would carry it: a float in opt, the others
    // as an integer in value.
    int32_t integer = 0;
    if (pin.datatype == DT_BOOLEAN) integer = value.number != 0.0 ? 1 : 0;
    else if (pin.datatype == DT_INT32 || pin.datatype == DT_CHOICE)
        integer = static_cast<int32_t>(value.number);
    // Stays 0 for a type that PanelWordFromRequest refuses, such as a string.
    uint32_t word = 0;
    PanelWordFromRequest(pin, integer, static_cast<float>(value.number), word);
    return word;
}

// Integers are read back as signed, so 0xFFFFFFFF gives -1; a string pin's number keeps its
// default.
PinValue PanelWordValue(const PinInfo& pin, uint32_t word) {
    PinValue value;
    if (IsFloatPin(pin)) value.number = BitsFloat(word);
    else if (pin.datatype == DT_BOOLEAN) value.number = word != 0 ? 1.0 : 0.0;
    else if (pin.datatype != DT_STRING) value.number = static_cast<int32_t>(word);
    return value;
}

bool PanelWordFromRequest(const PinInfo& pin, int32_t value, float opt, uint32_t& word) {
    switch (pin.datatype) {
    case DT_FLOAT32:
    case DT_FSAMPLE:
        word = FloatBits(opt);
        return true;
    case DT_INT32:
        word = static_cast<uint32_t>(value);
        return true;
    case DT_CHOICE:
        // Only the low 16 bits count, with their sign: 65535 becomes -1, stored as 0xFFFFFFFF, and
        // 65536 becomes 0.
        word = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value)));
        return true;
    case DT_BOOLEAN:
        word = value != 0 ? 1u : 0u;
        return true;
    default:
        return false;
    }
}

void InitPanelState(HostPin& pin) {
    pin.panel.word = PanelWord(pin.info, pin.value);
    pin.panel.list_text = pin.info.has_extra ? ToUtf16(pin.info.extra) : std::u16string();
    if (pin.info.datatype == DT_STRING) pin.panel.text.reset(new std::string(pin.value.text));
}

bool StorePanelWord(HostPin& pin, uint32_t word) {
    // Compares bits, not numbers: on a float pin, going from 0.0 to -0.0 is a change, while
    // writing the identical NaN again is not.
    if (word == pin.panel.word) return false;
    pin.panel.word = word;
    if (pin.info.datatype != DT_STRING) pin.value.number = PanelWordValue(pin.info, word).number;
    return true;
}

void StorePanelText(HostPin& pin, const std::string& text) {
    pin.panel.text.reset(new std::string(text));
    if (pin.info.datatype == DT_STRING) {
        PinValue value = pin.value;
        value.text = text;
        StoreValue(pin, value);
    }
}

// Creates an empty text on first use, so the result is never null. The pointer dies when
// StorePanelText next replaces the string.
const char* PanelText(HostPin& pin) {
    if (!pin.panel.text) pin.panel.text.reset(new std::string());
    return pin.panel.text->c_str();
}

std::u16string ToUtf16(const std::string& text) {
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        // The length of a well-formed UTF-8 sequence starting here, or 0.
        size_t length = 0;
        uint32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07;
        if (length > 0 && i + length <= n) {
            for (size_t k = 1; k < length; ++k) {
                if ((s[i + k] & 0xC0) != 0x80) {
                    length = 0;
                    break;
                }
                code = (code << 6) | (s[i + k] & 0x3F);
            }
            // Two-byte forms need no minimum here, because the lead bytes 0xC0 and 0xC1 were
            // already left out above.
            const uint32_t shortest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0;
            if (length > 0 && (code < shortest || code > 0x10FFFF ||
                               (code >= 0xD800 && code <= 0xDFFF)))
                length = 0;
        } else {
            length = 0;
        }
        if (length == 0) {
            // ASCII comes this way too. A malformed byte becomes one unit of the same number, so a
            // lone 0xE9 gives U+00E9, and decoding resumes at the very next byte.
            out.push_back(static_cast<char16_t>(c));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // Splits the 20 bits left over into a surrogate pair: U+1F600 leaves 0xF600, giving
            // 0xD83D and 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

}  // namespace vxhost
