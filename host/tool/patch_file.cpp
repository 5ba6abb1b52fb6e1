#include "patch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <sstream>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "regular_file.h"
#include "tool_error.h"

namespace vxtool {

namespace {

constexpr int64_t kMaxWhole = int64_t(1) << 53;

// Keeps the keys in the order they stand in the file, so that elements are
// built, and errors found, in that order.
using Json = nlohmann::ordered_json;

// Places in the file: `instances.svf.pins`, `inputs["svf.Signal"]`, `wires[2]`.
std::string Key(const std::string& parent, const std::string& key) {
    bool plain = !key.empty();
    for (char c : key)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) plain = false;
    if (!plain) return parent + "[" + Json(key).dump() + "]";
    return parent.empty() ? key : parent + "." + key;
}

std::string Item(const std::string& parent, size_t index) {
    return parent + "[" + std::to_string(index) + "]";
}

class Reader {
public:
    explicit Reader(std::string path) : m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }

    [[noreturn]] void Fail(const std::string& place, const std::string& what) const {
        throw ToolError(m_path + ": " + place + ": " + what);
    }

    const Json& Object(const Json& j, const std::string& place) const {
        if (!j.is_object()) Fail(place, "expected an object {...}");
        return j;
    }

    // Refuses fields the format does not know (a misspelt field would
    // otherwise be ignored without a word).
    void Fields(const Json& j, const std::string& place,
                std::initializer_list<const char*> known) const {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool found = false;
            std::string list;
            for (const char* k : known) {
                found = found || it.key() == k;
                list += (list.empty() ? "" : ", ") + std::string(k);
            }
            if (!found) Fail(Key(place, it.key()), "unknown field (known here: " + list + ")");
        }
    }

    const Json* Find(const Json& j, const char* key) const {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }

    const Json& Require(const Json& j, const std::string& place, const char* key) const {
        const Json* member = Find(j, key);
        if (member == nullptr) Fail(place.empty() ? key : Key(place, key), "missing");
        return *member;
    }

    std::string Text(const Json& j, const std::string& place) const {
        if (!j.is_string() || j.get<std::string>().empty()) Fail(place, "expected a non-empty text");
        return j.get<std::string>();
    }

    double Number(const Json& j, const std::string& place) const {
        if (!j.is_number()) Fail(place, "expected a number");
        return j.get<double>();
    }

    // A number the tool computes with in float (signal levels, frequencies).
    double FloatNumber(const Json& j, const std::string& place) const {
        const double n = Number(j, place);
        if (!(std::fabs(n) <= FLT_MAX)) {
            std::ostringstream what;
            what << n << " is beyond the range of a float (" << FLT_MAX << " either way)";
            Fail(place, what.str());
        }
        return n;
    }

    // Whole numbers up to 2^53, which a double (and so any JSON number)
    // holds exactly; 2.0 counts as whole.
    int64_t Integer(const Json& j, const std::string& place, int64_t low, int64_t high) const {
        const double n = j.is_number() ? j.get<double>() : NAN;
        if (n == std::floor(n) && n >= double(low) && n <= double(high))
            return static_cast<int64_t>(n);
        Fail(place, "expected a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high));
    }

    // "instance.pin", split at the first '.' as the host splits wire ends.
    void PinName(const std::string& text, const std::string& place, std::string& instance,
                 std::string& pin) const {
        const size_t dot = text.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
            Fail(place, Json(text).dump() + " is not \"instance.pin\"");
        for (char c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                Fail(place, "a name may not hold control characters");
        instance = text.substr(0, dot);
        pin = text.substr(dot + 1);
    }

private:
    std::string m_path;
};

// The patch's text, read whole. A file above kMaxPatchBytes is refused
// before it is read (and one that grows past it while being read, once it
// has), so that reading and parsing it cost a bounded amount of memory.
std::string ReadPatchText(const std::string& path) {
    RequireRegularFile(path);
    // size: "<n> bytes, ", or "" for a file that grew while it was read.
    const auto too_large = [&path](const std::string& size) {
        return ToolError(path + ": " + size + "more than a patch file may hold (" +
                         std::to_string(kMaxPatchBytes / (1024 * 1024)) + " MiB, " +
                         std::to_string(kMaxPatchBytes) + " bytes)");
    };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ToolError(path + ": cannot read: " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) throw ToolError(path + ": cannot read: " + std::strerror(errno));
    if (st.st_size > static_cast<off_t>(kMaxPatchBytes))
        throw too_large(std::to_string(static_cast<long long>(st.st_size)) + " bytes, ");
    // One byte beyond the limit tells a file that grew.
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (text.size() > kMaxPatchBytes) throw too_large("");
            text.resize(std::min(text.size() * 2 + 4096, kMaxPatchBytes + 1));
        }
        const ssize_t n = read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ToolError(path + ": cannot read: " + std::strerror(errno));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    return text;
}

// nlohmann's json frees a container by moving all its members into a vector
// it allocates first (so that deep nesting cannot overflow the stack): freeing
// a large document may itself run out of memory, inside a destructor, where
// that ends the program (std::terminate). So may a vector of object members
// that grows: its members are copied (their keys are const), and the copies
// are freed when a copy fails. The document is therefore built and freed
// here so that no container with members is ever freed by nlohmann: each
// object's members are gathered in a vector that moves them as it grows and
// are moved into the object, reserved to their number, once it is closed;
// and every container a failure leaves behind is emptied depth first
// (FreeDepthFirst, which allocates nothing) before it goes. The nesting is
// bounded (PatchSax::kMaxDepth), and with it the recursion.
void FreeDepthFirst(Json& j) noexcept {
    if (j.is_array()) {
        auto& items = j.get_ref<Json::array_t&>();
        for (Json& item : items) FreeDepthFirst(item);
        items.clear();
    } else if (j.is_object()) {
        auto& members = j.get_ref<Json::object_t&>();
        for (auto& member : members) FreeDepthFirst(member.second);
        members.clear();
    }
}

// The parsed patch, freed depth first.
class Document {
public:
    Document() = default;
    ~Document() { FreeDepthFirst(m_json); }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Json& Root() { return m_json; }

private:
    Json m_json;
};

// Where the value being read stands: the place of the member or item the
// parser is in. Builds the document (see FreeDepthFirst for how), and also
// refuses what nlohmann's own parser lets through silently or reports
// without a place: a key given twice in an object (the last would win), a
// number beyond the range of a double, a NUL in a text (it would cut the
// text where it is passed on), control characters in a key (names end up in
// messages) and nesting deeper than kMaxDepth.
class PatchSax {
public:
    // Objects and arrays inside one another, the top level counted.
    static constexpr size_t kMaxDepth = 64;

    PatchSax(const Reader& reader, Json& root) : m_reader(reader), m_root(root) {
        m_stack.reserve(kMaxDepth);  // never moved: a frame's members stay put
    }
    ~PatchSax() {
        for (Frame& frame : m_stack) {
            FreeDepthFirst(frame.items);
            for (auto& member : frame.members) FreeDepthFirst(member.second);
        }
    }
    PatchSax(const PatchSax&) = delete;
    PatchSax& operator=(const PatchSax&) = delete;

    bool null() { return Put(Json(nullptr)); }
    bool boolean(bool value) { return Put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return Put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return Put(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return Put(Json(value)); }
    bool string(std::string& value) {
        if (value.find('\0') != std::string::npos)
            m_reader.Fail(Here(), "a text may not hold a NUL character (\\u0000)");
        return Put(Json(std::move(value)));
    }
    bool binary(Json::binary_t&) { return false; }  // JSON text holds none
    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(std::string& key) {
        Frame& frame = m_stack.back();
        const std::string place = Key(frame.place, key);
        for (char c : key)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                m_reader.Fail(place, "a name may not hold control characters");
        if (!frame.keys.insert(key).second)
            m_reader.Fail(place, "given twice in the same object (each name may stand once)");
        frame.key = key;
        return true;
    }
    bool parse_error(std::size_t, const std::string& token,
                     const nlohmann::detail::exception& e) {
        if (e.id == 406) m_reader.Fail(Here(), token + " is beyond the range of numbers (about 1.8e308 either way)");
        // "[json.exception.parse_error.101] parse error at line 3, column 1: ..."
        std::string why = e.what();
        const size_t close = why.find("] ");
        if (close != std::string::npos) why.erase(0, close + 2);
        throw ToolError(m_reader.Path() + ": malformed JSON: " + why);
    }

private:
    // An object or array being read.
    struct Frame {
        bool object = false;
        std::string place;
        std::string key;  // objects: the member being read
        // objects: the names read so far (the object's own lookup is a scan,
        // which would make an object of N members cost N^2)
        std::unordered_set<std::string> keys;
        std::vector<std::pair<std::string, Json>> members;  // objects
        Json items;                                         // arrays
    };

    // The place of the value that comes next.
    std::string Here() const {
        if (m_stack.empty()) return "top level";
        const Frame& frame = m_stack.back();
        return frame.object ? Key(frame.place, frame.key) : Item(frame.place, frame.items.size());
    }

    // Adds a value where the parser stands. A vector that grows allocates
    // before it moves anything: when that fails, value is still whole here.
    void Add(Json&& value) {
        try {
            if (m_stack.empty()) {
                m_root = std::move(value);
                return;
            }
            Frame& frame = m_stack.back();
            if (frame.object) frame.members.emplace_back(std::move(frame.key), std::move(value));
            else frame.items.push_back(std::move(value));
        } catch (...) {
            FreeDepthFirst(value);
            throw;
        }
    }
    bool Put(Json value) {
        Add(std::move(value));
        return true;
    }
    bool Open(bool object) {
        // Each level keeps its place, which grows with the depth: a file of
        // nothing but brackets would cost memory with the square of its size.
        if (m_stack.size() >= kMaxDepth)
            m_reader.Fail(Here(), "nested deeper than " + std::to_string(kMaxDepth) +
                                      " levels (a patch needs a few)");
        Frame frame;
        frame.object = object;
        frame.place = m_stack.empty() ? "" : Here();
        if (!object) frame.items = Json::array();
        m_stack.push_back(std::move(frame));
        return true;
    }
    bool Close() {
        Frame& frame = m_stack.back();
        Json value;
        if (frame.object) {
            // Allocated first; then nothing below can fail.
            value = Json::object();
            auto& members = value.get_ref<Json::object_t&>();
            members.reserve(frame.members.size());
            for (auto& member : frame.members)
                members.emplace_back(std::move(member.first), std::move(member.second));
        } else {
            value = std::move(frame.items);
        }
        m_stack.pop_back();
        Add(std::move(value));
        return true;
    }

    const Reader& m_reader;
    Json& m_root;
    std::vector<Frame> m_stack;
};

// Parses the patch's text into document.
void ParseFile(const std::string& path, Document& document) {
    const std::string text = ReadPatchText(path);
    const Reader reader(path);
    PatchSax sax(reader, document.Root());
    Json::sax_parse(text, &sax);
}

void ReadLength(const Reader& r, const Json& j, Patch& patch) {
    const std::string place = "length";
    r.Object(j, place);
    r.Fields(j, place, {"seconds", "samples"});
    if (j.size() != 1) r.Fail(place, "expected exactly one of \"seconds\" or \"samples\"");
    if (const Json* samples = r.Find(j, "samples")) {
        patch.length = r.Integer(*samples, Key(place, "samples"), 1, kMaxWhole);
        return;
    }
    const std::string seconds_place = Key(place, "seconds");
    const double seconds = r.Number(j.at("seconds"), seconds_place);
    const double samples = std::round(seconds * patch.sample_rate);
    if (!(samples >= 1.0)) r.Fail(seconds_place, "shorter than one sample");
    if (samples > double(kMaxWhole)) r.Fail(seconds_place, "too long");
    patch.length = static_cast<int64_t>(samples);
}

PinSetting ReadPinSetting(const Reader& r, const std::string& pin, const Json& j,
                          const std::string& place) {
    PinSetting s;
    s.place = place;
    s.pin = pin;
    if (j.is_number()) {
        s.kind = PinSetting::Kind::Number;
        s.number = j.get<double>();
    } else if (j.is_string()) {
        s.kind = PinSetting::Kind::Text;
        s.text = j.get<std::string>();
    } else if (j.is_boolean()) {
        s.kind = PinSetting::Kind::Bool;
        s.flag = j.get<bool>();
    } else {
        r.Fail(place, "expected a number, a text or true/false");
    }
    return s;
}

void ReadInstances(const Reader& r, const Json& j, Patch& patch) {
    const std::string place = "instances";
    r.Object(j, place);
    if (j.empty()) r.Fail(place, "no instances");
    for (auto it = j.begin(); it != j.end(); ++it) {
        PatchInstance instance;
        instance.place = Key(place, it.key());
        instance.name = it.key();
        r.Object(*it, instance.place);
        r.Fields(*it, instance.place, {"module", "pins", "panel"});
        instance.module_place = Key(instance.place, "module");
        instance.module = r.Text(r.Require(*it, instance.place, "module"), instance.module_place);
        for (const char* field : {"pins", "panel"}) {
            const Json* settings = r.Find(*it, field);
            if (settings == nullptr) continue;
            const std::string settings_place = Key(instance.place, field);
            r.Object(*settings, settings_place);
            auto& into = std::string(field) == "pins" ? instance.pins : instance.panel;
            for (auto p = settings->begin(); p != settings->end(); ++p)
                into.push_back(ReadPinSetting(r, p.key(), *p, Key(settings_place, p.key())));
        }
        patch.instances.push_back(std::move(instance));
    }
}

void ReadWires(const Reader& r, const Json& j, Patch& patch) {
    const std::string place = "wires";
    if (!j.is_array()) r.Fail(place, "expected a list [...] of wires");
    for (size_t i = 0; i < j.size(); ++i) {
        const std::string wire_place = Item(place, i);
        const Json& w = j[i];
        if (!w.is_array() || w.size() != 2 || !w[0].is_string() || !w[1].is_string())
            r.Fail(wire_place, "expected [\"instance.output\", \"instance.input\"]");
        patch.wires.push_back(PatchWire{wire_place, w[0].get<std::string>(),
                                        w[1].get<std::string>()});
    }
}

InputSource ReadSource(const Reader& r, const Json& j, const std::string& place) {
    r.Object(j, place);
    r.Fields(j, place, {"wav", "saw", "noise", "midi"});
    if (j.size() != 1)
        r.Fail(place, "expected exactly one of \"wav\", \"saw\", \"noise\" or \"midi\"");
    InputSource source;
    if (const Json* midi = r.Find(j, "midi")) {
        source.kind = InputSource::Kind::Midi;
        source.midi = r.Text(*midi, Key(place, "midi"));
    } else if (const Json* wav = r.Find(j, "wav")) {
        source.kind = InputSource::Kind::Wav;
        source.wav = r.Text(*wav, Key(place, "wav"));
    } else if (const Json* saw = r.Find(j, "saw")) {
        const std::string p = Key(place, "saw");
        r.Object(*saw, p);
        r.Fields(*saw, p, {"hz", "volts"});
        source.kind = InputSource::Kind::Saw;
        source.hz = r.FloatNumber(r.Require(*saw, p, "hz"), Key(p, "hz"));
        if (!(source.hz > 0.0)) r.Fail(Key(p, "hz"), "must be above 0");
        source.volts = r.FloatNumber(r.Require(*saw, p, "volts"), Key(p, "volts"));
    } else {
        const Json& noise = j.at("noise");
        const std::string p = Key(place, "noise");
        r.Object(noise, p);
        r.Fields(noise, p, {"volts", "seed"});
        source.kind = InputSource::Kind::Noise;
        source.volts = r.FloatNumber(r.Require(noise, p, "volts"), Key(p, "volts"));
        if (const Json* seed = r.Find(noise, "seed"))
            source.seed = static_cast<uint64_t>(r.Integer(*seed, Key(p, "seed"), 0, kMaxWhole));
    }
    return source;
}

void ReadInputs(const Reader& r, const Json& j, Patch& patch) {
    const std::string place = "inputs";
    r.Object(j, place);
    for (auto it = j.begin(); it != j.end(); ++it) {
        PatchInput input;
        input.place = Key(place, it.key());
        r.PinName(it.key(), input.place, input.instance, input.pin);
        input.source = ReadSource(r, *it, input.place);
        patch.inputs.push_back(std::move(input));
    }
}

// "record" and "print_panel": lists of "instance.pin".
void ReadPinList(const Reader& r, const Json& j, const std::string& place,
                 std::vector<PatchRecord>& into) {
    if (!j.is_array()) r.Fail(place, "expected a list [...] of \"instance.pin\"");
    if (j.empty()) r.Fail(place, place == "record" ? "nothing to record" : "empty list");
    for (size_t i = 0; i < j.size(); ++i) {
        PatchRecord record;
        record.place = Item(place, i);
        r.PinName(r.Text(j[i], record.place), record.place, record.instance, record.pin);
        into.push_back(std::move(record));
    }
}

Patch ReadPatch(const std::string& path) {
    Document document;
    ParseFile(path, document);
    const Json& j = document.Root();
    const Reader r(path);
    if (!j.is_object()) r.Fail("top level", "expected an object {...}");
    r.Fields(j, "",
             {"sample_rate", "block_size", "length", "instances", "wires", "inputs", "record",
              "print_panel", "output"});

    Patch patch;
    patch.path = path;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    patch.folder = folder.empty() ? "." : folder;
    if (const Json* rate = r.Find(j, "sample_rate"))
        patch.sample_rate = static_cast<int32_t>(r.Integer(*rate, "sample_rate", 1, 1000000));
    if (const Json* block = r.Find(j, "block_size"))
        patch.block_size = static_cast<int32_t>(r.Integer(*block, "block_size", 1, 65536));
    ReadLength(r, r.Require(j, "", "length"), patch);
    ReadInstances(r, r.Require(j, "", "instances"), patch);
    if (const Json* wires = r.Find(j, "wires")) ReadWires(r, *wires, patch);
    if (const Json* inputs = r.Find(j, "inputs")) ReadInputs(r, *inputs, patch);
    if (const Json* print = r.Find(j, "print_panel"))
        ReadPinList(r, *print, "print_panel", patch.print_panel);
    // A patch that prints panel values need not record anything.
    const Json* record = r.Find(j, "record");
    if (record != nullptr || patch.print_panel.empty())
        ReadPinList(r, record ? *record : r.Require(j, "", "record"), "record", patch.records);
    if (const Json* output = r.Find(j, "output")) patch.output = r.Text(*output, "output");
    return patch;
}

}  // namespace

Patch LoadPatch(const std::string& path) {
    try {
        return ReadPatch(path);
    } catch (const std::bad_alloc&) {
        throw ToolError(path + ": out of memory while reading the patch");
    }
}

std::string PatchRelative(const Patch& patch, const std::string& file) {
    const std::filesystem::path path(file);
    if (path.is_absolute() || patch.folder == ".") return file;
    return (std::filesystem::path(patch.folder) / path).string();
}

}  // namespace vxtool
