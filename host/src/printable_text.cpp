/*
 * Turns arbitrary bytes into text fit for display. PrintableText copies printable ASCII and
 * well-formed UTF-8 as they stand, and writes control characters and malformed bytes as backslash
 * escapes. It moves forward by whole characters where Utf8Length accepts one, otherwise by a
 * single byte.
 */
#include "vx_host/printable_text.h"

#include <cstdint>

namespace vxhost {

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
    switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
    }
    // Always three octal digits, so a digit that follows in the text can't be read as part of the
    // escape: 0x1B gives \033.
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at text[at] (2 to 4 bytes,
// lead byte 0x80 or above), with its value; 0 when the bytes there are not one.
size_t Utf8Length(std::string_view text, size_t at, uint32_t& value) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t lowest = 0;  // below it the form is overlong
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    // Subtracting is sound because the caller keeps at below text.size(); it stops the loop below
    // from reading past the end.
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(next)) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    // Examples turned down here are E0 80 80 (overlong), ED A0 80 (the surrogate 0xD800) and F4 90
    // 80 80 (0x110000). The value is meaningful only when the result is not 0.
    if (value < lowest || surrogate || value > 0x10FFFF) return 0;
    return length;
}

}  // namespace

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            ++at;
            continue;
        }
        uint32_t value = 0;
        const size_t length = byte >= 0x80 ? Utf8Length(text, at, value) : 0;
        if (length == 0) {
            // Only this byte is used up, so a cut-off E2 82 at the end comes out as \342\202.
            AppendEscaped(out, byte);
            ++at;
            continue;
        }
        // Such a character is escaped byte by byte: U+0085, stored as C2 85, gives \302\205.
        const bool control = value <= 0x9F;  // U+0080 to U+009F
        for (size_t i = 0; i < length; ++i) {
            if (control) AppendEscaped(out, static_cast<unsigned char>(text[at + i]));
            else out += text[at + i];
        }
        at += length;
    }
    return out;
}

}  // namespace vxhost
