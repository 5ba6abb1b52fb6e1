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

bool ReadNumber(const std::string& text, double& out) {
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    if (*s == '\0') return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(s, &end);
    if (end == s || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == '\0' && std::isfinite(out);
}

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
        const auto v = EnumList::Parse(pin.extra).ValueOf(text);
        if (!v || *v < INT16_MIN || *v > INT16_MAX)
            throw HostError(Place(pin) + ": '" + text + "' is not an item of '" + pin.extra + "'");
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
        if (number != std::floor(number) || number < INT16_MIN || number > INT16_MAX ||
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
        std::snprintf(buffer, sizeof buffer, "%.9g", number);
        value.text = buffer;
        return value;
    }
    default:
        throw HostError(Place(pin) + ": a " + DataTypeName(pin.datatype) + " pin has no value");
    }
}

PinValue DefaultPinValue(const PinInfo& pin) {
    if (pin.datatype == DT_STRING) {
        PinValue value;
        value.text = pin.default_text;
        return value;
    }
    if (pin.has_default && !pin.default_text.empty()) {
        try {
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
        std::snprintf(buffer, sizeof buffer, "%g", value.number);
        return buffer;
    default:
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

void WriteVariable(HostPin& pin) {
    void* v = pin.info.variable;
    if (v == nullptr) return;
    switch (pin.info.datatype) {
    case DT_FSAMPLE:
        *static_cast<float**>(v) = pin.buffer;
        break;
    case DT_CHOICE:
        *static_cast<int16_t*>(v) = static_cast<int16_t>(pin.value.number);
        break;
    case DT_INT32:
        *static_cast<int32_t*>(v) = static_cast<int32_t>(pin.value.number);
        break;
    case DT_FLOAT32:
        *static_cast<float*>(v) = static_cast<float>(pin.value.number);
        break;
    case DT_BOOLEAN:
        *static_cast<uint8_t*>(v) = pin.value.number != 0.0 ? 1 : 0;
        break;
    case DT_STRING:
        // A new host-owned copy; the old one goes only now, as the variable
        // stops pointing at it.
        pin.text.reset(new std::string(pin.value.text));
        *static_cast<const char**>(v) = pin.text->c_str();
        break;
    default:
        break;
    }
}

bool ReadVariable(const HostPin& pin, PinValue& value) {
    const void* v = pin.info.variable;
    if (v == nullptr) return false;
    switch (pin.info.datatype) {
    case DT_CHOICE:
        value.number = *static_cast<const int16_t*>(v);
        return true;
    case DT_INT32:
        value.number = *static_cast<const int32_t*>(v);
        return true;
    case DT_FLOAT32:
        value.number = *static_cast<const float*>(v);
        return true;
    case DT_BOOLEAN:
        value.number = *static_cast<const uint8_t*>(v) != 0 ? 1.0 : 0.0;
        return true;
    case DT_STRING:
        value.text = BoundedText(*static_cast<const char* const*>(v));
        return true;
    default:
        return false;
    }
}

void StoreValue(HostPin& pin, const PinValue& value) { pin.value = value; }

std::string BoundedText(const void* text) {
    if (text == nullptr) return std::string();
    const char* chars = static_cast<const char*>(text);
    return std::string(chars, strnlen(chars, kMaxModuleText));
}

}  // namespace vxhost
