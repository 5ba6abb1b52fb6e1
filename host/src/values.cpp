/*
 * Turns text and plain numbers into pin values and pin values back into text, each by the rules of
 * the pin's datatype. Numbers, bools and choices all travel as a double in PinValue::number,
 * strings in PinValue::text. ParsePinValue and NumberPinValue refuse what the pin cannot hold by
 * throwing a HostError that names the pin. DefaultPinValue builds on ParsePinValue but falls back
 * to a starting value where that throws, and FormatPinValue goes the other way.
 */
#include "vx_host/values.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vx_host/enum_list.h"
#include "vx_host/error.h"

namespace vxhost {

namespace {

// The whole text must be one finite number, with blanks or tabs around it at most: " 1.5 " reads,
// "1.5x" and "" do not. out may have been written even when the result is false.
bool ReadNumber(const std::string& text, double& out) {
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    if (*s == '\0') return false;
    // strtod reports a range error only through errno and does not clear it on success, so an
    // ERANGE left by an earlier call would refuse a good number.
    errno = 0;
    char* end = nullptr;
    out = std::strtod(s, &end);
    if (end == s || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // strtod reads "inf" and "nan" without an error, so they have to be refused here.
    return *end == '\0' && std::isfinite(out);
}

// The words are compared first, ignoring case but not blanks; anything else must read as a number,
// where nonzero is true. "ON" and "0.5" give true, "0" gives false, " on " fails.
bool ReadBool(const std::string& text, bool& out) {
    static const char* const kTrue[] = {"true", "on", "yes"};
    static const char* const kFalse[] = {"false", "off", "no"};
    for (const char* t : kTrue)
        if (strcasecmp(text.c_str(), t) == 0) return out = true, true;
    for (const char* f : kFalse)
        if (strcasecmp(text.c_str(), f) == 0) return out = false, true;
    double n;
    if (!ReadNumber(text, n)) return false;
    out = n != 0.0;
    return true;
}

std::string Place(const PinInfo& pin) { return "pin '" + pin.name + "'"; }

// Both ends are included. WriteVariable narrows a choice to int16_t without a check, so the limit
// has to be kept here.
bool FitsChoice(double number) { return number >= INT16_MIN && number <= INT16_MAX; }

const char* const kOutOfChoiceRange = " out of range for a choice (-32768 to 32767)";

// %g keeps six significant digits, so 1234567 appears in a message as 1.23457e+06.
std::string FormatNumber(double number) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", number);
    return buffer;
}

}  // namespace

PinValue ParsePinValue(const PinInfo& pin, const std::string& text) {
    PinValue value;
    switch (pin.datatype) {
    case DT_FSAMPLE:
    case DT_FLOAT32:
        if (!ReadNumber(text, value.number))
            throw HostError(Place(pin) + ": '" + text + "' is not a number");
        return value;
    case DT_INT32: {
        double n;
        // A double holds every 32-bit integer exactly, so these comparisons do not round. "1e3"
        // and "3.0" pass as whole numbers, "2.5" does not.
        if (!ReadNumber(text, n) || n != std::floor(n) || n < INT32_MIN || n > INT32_MAX)
            throw HostError(Place(pin) + ": '" + text + "' is not an integer");
        value.number = n;
        return value;
    }
    case DT_BOOLEAN: {
        bool b;
        if (!ReadBool(text, b)) throw HostError(Place(pin) + ": '" + text + "' is not a bool");
        value.number = b ? 1.0 : 0.0;
        return value;
    }
    case DT_CHOICE: {
        // A choice's variable holds 16 bits: a whole number beyond them is
        // out of range, whatever the list says.
        double n;
        if (ReadNumber(text, n) && n == std::floor(n) && !FitsChoice(n))
            throw HostError(Place(pin) + ": '" + text + "' is" + kOutOfChoiceRange);
        const auto v = EnumList::Parse(pin.extra).ValueOf(text);
        if (!v) throw HostError(Place(pin) + ": '" + text + "' is not an item of '" + pin.extra + "'");
        // Text that is not itself a number gets past the first check, so the value the list gives
        // for it is held to the same 16 bits.
        if (!FitsChoice(*v))
            throw HostError(Place(pin) + ": '" + text + "' stands for " + std::to_string(*v) +
                            "," + kOutOfChoiceRange);
        value.number = *v;
        return value;
    }
    case DT_STRING:
        value.text = text;
        return value;
    default:
        throw HostError(Place(pin) + ": a " + DataTypeName(pin.datatype) + " pin has no value");
    }
}

// Applies the datatype rules to a number that needs no reading. NaN and infinities are refused
// first, for every datatype, so the cases below can compare and cast without meeting them.
PinValue NumberPinValue(const PinInfo& pin, double number) {
    if (!std::isfinite(number)) throw HostError(Place(pin) + ": value is not finite");
    PinValue value;
    switch (pin.datatype) {
    case DT_FSAMPLE:
    case DT_FLOAT32:
        value.number = number;
        return value;
    case DT_INT32:
        if (number != std::floor(number) || number < INT32_MIN || number > INT32_MAX)
            throw HostError(Place(pin) + ": " + FormatNumber(number) + " is not an integer");
        value.number = number;
        return value;
    case DT_CHOICE:
        // This check comes before the cast to int32_t below, because casting a double beyond that
        // type's range is undefined.
        if (number == std::floor(number) && !FitsChoice(number))
            throw HostError(Place(pin) + ": " + FormatNumber(number) + " is" + kOutOfChoiceRange);
        // The fraction is tested first, so 1.5 is refused and not cut down to 1 and looked up as
        // that item.
        if (number != std::floor(number) ||
            !EnumList::Parse(pin.extra).Holds(static_cast<int32_t>(number)))
            throw HostError(Place(pin) + ": " + FormatNumber(number) + " is not an item value of '" +
                            pin.extra + "'");
        value.number = number;
        return value;
    case DT_BOOLEAN:
        value.number = number != 0.0 ? 1.0 : 0.0;
        return value;
    case DT_STRING: {
        char buffer[64];
        // Nine significant digits are enough to tell any two floats apart: the float nearest 0.1
        // becomes "0.100000001".
        std::snprintf(buffer, sizeof buffer, "%.9g", number);
        value.text = buffer;
        return value;
    }
    default:
        throw HostError(Place(pin) + ": a " + DataTypeName(pin.datatype) + " pin has no value");
    }
}

PinValue DefaultPinValue(const PinInfo& pin) {
    // A string takes its default text as it stands, without looking at has_default; an empty text
    // is a valid value.
    if (pin.datatype == DT_STRING) {
        PinValue value;
        value.text = pin.default_text;
        return value;
    }
    if (pin.has_default && !pin.default_text.empty()) {
        try {
            // A default that does not parse is no error: the empty handler lets control fall
            // through to the starting value below.
            return ParsePinValue(pin, pin.default_text);
        } catch (const HostError&) {
        }
    }
    // Without a default that reads, a choice starts at its list's first
    // value (so it always holds one of them) and anything else at 0.
    PinValue value;
    if (pin.datatype == DT_CHOICE) value.number = EnumList::Parse(pin.extra).FirstValue();
    return value;
}

std::string FormatPinValue(const PinInfo& pin, const PinValue& value) {
    char buffer[64];
    switch (pin.datatype) {
    case DT_STRING:
        return value.text;
    case DT_BOOLEAN:
        return value.number != 0.0 ? "true" : "false";
    case DT_CHOICE: {
        const EnumList list = EnumList::Parse(pin.extra);
        // A value that no item has is shown as its number.
        if (const EnumItem* item = list.ItemFor(static_cast<int32_t>(value.number)))
            return item->text;
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int32_t>(value.number));
        return buffer;
    }
    case DT_INT32:
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int32_t>(value.number));
        return buffer;
    case DT_FSAMPLE:
    case DT_FLOAT32:
        // Six significant digits are for display: 0.1234567 becomes "0.123457", which does not
        // parse back to the same value.
        std::snprintf(buffer, sizeof buffer, "%g", value.number);
        return buffer;
    default:
        // Unlike the parsing functions, this gives an empty text for a datatype without a value
        // and does not throw.
        return "";
    }
}

std::string DataTypeName(int32_t datatype) {
    switch (datatype) {
    case DT_CHOICE: return "choice";
    case DT_STRING: return "text";
    case DT_MIDI_STREAM: return "midi";
    case DT_BOOLEAN: return "bool";
    case DT_FSAMPLE: return "audio";
    case DT_FLOAT32: return "float";
    case DT_INT32: return "int";
    // An unknown code stays visible in messages: 99 gives "type 99".
    default: return "type " + std::to_string(datatype);
    }
}

std::string DirectionName(int32_t direction) {
    switch (direction) {
    case DR_IN: return "in";
    case DR_OUT: return "out";
    case DR_SETTING: return "setting";
    default: return "direction " + std::to_string(direction);
    }
}

}  // namespace vxhost
