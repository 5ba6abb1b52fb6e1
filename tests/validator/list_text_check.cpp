/*
 * Checks one list text and returns the first problem found as a message, or an empty string. The
 * text is cut at commas and its pieces trimmed, with numbers read as 16-bit integers; a text
 * starting with "range" takes a branch of its own that wants exactly two numbers.
 */
#include "list_text_check.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace validator {

namespace {

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The whole trimmed text must be the number: "12a" leaves strtol short of the end and fails. errno
// is cleared first because strtol sets it on overflow but does not reset it on success. *out is
// written only on success.
bool ReadInt16(const std::string& text, long* out) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < INT16_MIN || v > INT16_MAX) return false;
    *out = v;
    return true;
}

// Empty pieces are kept: "a,,b" gives three and an empty text gives one, which is how
// ListTextProblem notices a stray comma.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

}  // namespace

std::string ListTextProblem(const std::string& text) {
    if (text.compare(0, 5, "range") == 0) {
        // From 7 characters on, substr(6) is not empty: "range 0,10" leaves "0,10".
        if (text.size() < 7) return "range without bounds";
        const std::vector<std::string> bounds = Split(text.substr(6));
        long low, high;
        if (bounds.size() != 2 || !ReadInt16(bounds[0], &low) || !ReadInt16(bounds[1], &high))
            return "range bounds are not two integers";
        if (low > high) return "range low bound above its high bound";
        return "";
    }
    for (const std::string& item : Split(text)) {
        const size_t equals = item.find('=');
        // Without '=', equals is npos and substr takes the whole item.
        const std::string name = Trim(item.substr(0, equals));
        if (name.empty()) return "an item without a text";
        long value;
        if (equals != std::string::npos && !ReadInt16(item.substr(equals + 1), &value))
            return "item '" + name + "' has no integer value after '='";
    }
    return "";
}

}  // namespace validator
