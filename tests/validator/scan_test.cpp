// Scan: what a host learns before it plays anything: the identity for
// indexes 0 to 3, the refusals of makeModule, the pin table, the dispatcher's
// answers to codes it does not serve, and the process pointer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "exceptions.h"
#include "list_text_check.h"
#include "target.h"
#include "vx_host/vx_host.h"

using namespace validator;

namespace {

// Counted in bytes, as std::string::size() does.
constexpr int32_t kMaxName = 256;

// Refuses control characters below 0x20; with lines set, line feed, carriage return and tab pass.
// Reading the bytes as unsigned char lets those from 0x80 up through, which a signed char would
// turn negative and so refuse.
bool Printable(const std::string& text, bool lines) {
    for (unsigned char c : text)
        if (c < 0x20 && !(lines && (c == '\n' || c == '\r' || c == '\t'))) return false;
    return true;
}

// A float default as C source writes it ("5", "0.f", "-2.5F"), which is how
// the module's authors wrote them and how hosts read them.
bool ReadsAsFloat(const std::string& text) {
    // strtod leaves end at the first character it cannot use. "0.f" is read up to the f, which may
    // stand alone at the end; "1.5 dB" stops at the space and is refused. If nothing was read, end
    // still points at the start.
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    return *end == '\0' || ((*end == 'f' || *end == 'F') && end[1] == '\0');
}

// A pin declaration's problems, one line each; empty when it is sane.
std::string PinProblems(const vxhost::PinInfo& pin, bool last) {
    std::string problems;
    // Each problem begins with a line break and the pin's name, so the caller can simply join the
    // texts of several pins.
    const auto add = [&](const std::string& p) { problems += "\n  pin '" + pin.name + "': " + p; };
    if (pin.name.empty() && FindException(TheTarget().name, Check::Names, "") == nullptr)
        add("empty name");
    if (static_cast<int32_t>(pin.name.size()) > kMaxName || !Printable(pin.name, false))
        add("name too long or not printable");
    if (pin.direction != DR_IN && pin.direction != DR_OUT && pin.direction != DR_SETTING)
        add("unknown direction " + std::to_string(pin.direction));
    static const std::set<int32_t> kTypes = {DT_CHOICE, DT_STRING,  DT_MIDI_STREAM, DT_BOOLEAN,
                                             DT_FSAMPLE, DT_FLOAT32, DT_INT32};
    if (!kTypes.count(pin.datatype)) add("unknown data type " + std::to_string(pin.datatype));
    if (pin.datatype == DT_CHOICE && pin.has_extra && !pin.extra.empty()) {
        const std::string why = ListTextProblem(pin.extra);
        if (!why.empty()) add("list text '" + pin.extra + "': " + why);
    }
    // Float defaults go through ReadsAsFloat, which allows the C suffix. The remaining types go to
    // the host's own parser, except strings, MIDI streams and choices without a list text, whose
    // defaults are not checked.
    if (pin.has_default && !pin.default_text.empty() &&
        (pin.datatype == DT_FLOAT32 || pin.datatype == DT_FSAMPLE)) {
        if (!ReadsAsFloat(pin.default_text)) add("default '" + pin.default_text + "' is no number");
    } else if (pin.has_default && !pin.default_text.empty() && pin.datatype != DT_STRING &&
               pin.datatype != DT_MIDI_STREAM && !(pin.datatype == DT_CHOICE && pin.extra.empty())) {
        // The parsed value is dropped; what counts is whether the parser throws.
        try {
            vxhost::ParsePinValue(pin, pin.default_text);
        } catch (const vxhost::HostError& e) {
            add(std::string("default does not read: ") + e.what());
        }
    }
    if ((pin.flags & IO_PATCH_STORE) != 0 && (pin.flags & IO_PRIVATE) == 0 &&
        pin.direction != DR_OUT && (pin.flags & IO_UI_COMMUNICATION) == 0)
        add("IO_PATCH_STORE on a pin that is neither private, an output nor shared with the panel");
    // Copies of a repeating pin are appended after the declared pins, so the pin they continue has
    // to be the last one.
    if ((pin.flags & IO_REPEATING) != 0 && !last) add("IO_REPEATING on a pin that is not the last");
    return problems;
}

// Most tests here look only at answers and tables and need no transcript; the one that counts
// processed samples switches it on again.
vxhost::HostConfig QuietConfig() {
    vxhost::HostConfig config;
    config.record_transcript = false;
    config.print_messages = false;
    return config;
}

}  // namespace

TEST(Scan, IndexZeroNamesTheModuleTheSameWayEveryTime) {
    auto library = vxhost::Library::Load(TheTarget().path);
    const vxhost::ModuleIdentity& id = library->Identity();
    EXPECT_FALSE(id.name.empty());
    EXPECT_FALSE(id.id.empty());
    EXPECT_TRUE(Printable(id.name, false) && Printable(id.id, false)) << id.name << " / " << id.id;
    EXPECT_TRUE(Printable(id.about, true));
    EXPECT_TRUE(TheTarget().older_interface || id.sdk_version == 2230 ||
                id.sdk_version == 2210 || id.sdk_version == 2190 || id.sdk_version == 2150)
        << "interface version " << id.sdk_version;
    VXModuleProperties again{};
    // This must stop the test on a refusal: the text pointers in again start as null, and the
    // strings below cannot be built from null. The texts are compared by content, so the module
    // may answer with other pointers.
    ASSERT_EQ(library->GetModuleProperties(0, &again), 1);
    EXPECT_EQ(std::string(again.name), id.name);
    EXPECT_EQ(std::string(again.id), id.id);
    EXPECT_EQ(again.sdk_version, id.sdk_version);
}

TEST(Scan, IndexesOneToThreeAnswerFalseAndLeaveTheTextsAlone) {
    auto library = vxhost::Library::Load(TheTarget().path);
    // The fields are filled with recognisable values, so that even writing a zero or a null shows.
    // EXPECT_EQ on char pointers compares addresses, so a module that puts in its own pointer
    // fails even if the text reads the same.
    static const char kName[] = "host name", kId[] = "host id", kAbout[] = "host about";
    for (int32_t index = 1; index <= 3; ++index) {
        VXModuleProperties p{};
        p.name = const_cast<char*>(kName);
        p.id = const_cast<char*>(kId);
        p.about = const_cast<char*>(kAbout);
        p.extra_flags = 0x5A5A;
        p.flags = 0x6B6B;
        // Marks the version as untouched; the check below accepts either this value or the version
        // the module gives for index 0.
        p.sdk_version = -7;
        EXPECT_EQ(library->GetModuleProperties(index, &p), 0) << "index " << index;
        EXPECT_EQ(p.name, kName) << "index " << index;
        EXPECT_EQ(p.id, kId) << "index " << index;
        EXPECT_EQ(p.about, kAbout) << "index " << index;
        EXPECT_EQ(p.extra_flags, 0x5A5A) << "index " << index;
        EXPECT_EQ(p.flags, 0x6B6B) << "index " << index;
        // Most modules write their version before they look at the index.
        EXPECT_TRUE(p.sdk_version == -7 || p.sdk_version == library->Identity().sdk_version)
            << "index " << index << " wrote version " << p.sdk_version;
    }
}

TEST(Scan, MakeModuleRefusesOtherIndexesAndTypes) {
    auto library = vxhost::Library::Load(TheTarget().path);
    // The pairs vary the index first and then the type under index 0. Index 0 with type 2 is not
    // among them because a module with a panel may answer it; that case goes through the host
    // below.
    const struct {
        int32_t index, type;
    } kRefused[] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {0, 0}, {0, 3}, {0, 4}, {0, -1}};
    for (const auto& r : kRefused)
        EXPECT_EQ(library->MakeModule(r.index, r.type, vxhost::HostCallback(), 0), nullptr)
            << "makeModule(" << r.index << ", " << r.type << ")";
    // Type 2 is a panel side, or null for a module without one.
    vxhost::Host host(QuietConfig());
    vxhost::Instance& m = host.AddInstance(TheTarget().path, "m");
    if (m.Panel().TryCreate()) {
        EXPECT_EQ(m.Panel().Record()->tag, uint32_t(VX_TAG_GUI));
    }
}

TEST(Scan, PinTableIsSaneAndStable) {
    vxhost::Host host(QuietConfig());
    vxhost::Instance& m = host.AddInstance(TheTarget().path, "m");
    std::string problems;
    int32_t declared = 0;
    // Added pins and repeated copies are not the module's own declarations. The count then serves
    // as an index bound, which relies on the declared pins standing first in the table.
    for (const vxhost::HostPin& pin : m.Pins())
        if (!pin.info.added && !pin.info.IsRepeated()) ++declared;
    // Problems of all pins are gathered before the expectation, so one run shows the whole list.
    for (int32_t p = 0; p < declared; ++p)
        problems += PinProblems(m.Pin(p).info, p == declared - 1);
    EXPECT_TRUE(problems.empty()) << TheTarget().name << problems;

    // Asked again, every pin answers the same; past the last one, false.
    for (int32_t p = 0; p < declared; ++p) {
        VXPinProperties props{};
        ASSERT_EQ(m.Audio().Dispatch(MO_GET_PIN_PROPERTIES, p, 0, &props), 1) << "pin " << p;
        // A null name is read as an empty one, since a std::string must not be built from null.
        EXPECT_EQ(std::string(props.name ? props.name : ""), m.Pin(p).info.name);
        EXPECT_EQ(props.direction, m.Pin(p).info.direction);
        EXPECT_EQ(props.datatype, m.Pin(p).info.datatype);
        EXPECT_EQ(props.flags, m.Pin(p).info.flags);
    }
    // The first index past the end and two beyond it: for five pins these are 5, 6 and 105. A
    // module that refuses only the index equal to its count would fail on the others.
    for (int32_t p : {declared, declared + 1, declared + 100}) {
        VXPinProperties props{};
        EXPECT_EQ(m.Audio().Dispatch(MO_GET_PIN_PROPERTIES, p, 0, &props), 0) << "pin " << p;
    }
}

TEST(Scan, CodesTheDispatcherDoesNotServeAnswerZero) {
    vxhost::Host host(QuietConfig());
    vxhost::Instance& m = host.AddInstance(TheTarget().path, "m");
    const int32_t kUnserved[] = {4, 5, 9, 11, 14, 15, 16, 64, 1000};
    for (int32_t code : kUnserved) EXPECT_EQ(m.Audio().Dispatch(code), 0) << "code " << code;
    // The codes are sent both before and after a block, so an answer that changes once the module
    // has played is noticed. The closing block then runs the module again after the second round.
    host.RunBlock();
    for (int32_t code : kUnserved) EXPECT_EQ(m.Audio().Dispatch(code), 0) << "code " << code;
    host.RunBlock();
}

TEST(Scan, ProcessPointerAnswersTheSameRecordTwice) {
    if (TheTarget().older_interface) return;  // the older interface has none
    vxhost::Host host(QuietConfig());
    vxhost::Instance& m = host.AddInstance(TheTarget().path, "m");
    host.RunBlock();
    // The answers are only compared as numbers; nothing is read through them.
    const int32_t first = m.Audio().Dispatch(MO_GET_PROCESS_POINTER);
    const int32_t second = m.Audio().Dispatch(MO_GET_PROCESS_POINTER);
    EXPECT_NE(first, 0);
    EXPECT_EQ(first, second);
}

// A host adds copies of a repeating last pin as the user wires it; the
// module must open with 1, 3 or 8 copies and be called for every sample.
TEST(Scan, RepeatedLastPinOpensAndRuns) {
    // declared and last may refer to the table of this host's instance, so probe has to live until
    // the loop below is done.
    vxhost::Host probe(QuietConfig());
    const auto& declared = probe.AddInstance(TheTarget().path, "m").Pins();
    // The test for an empty table comes first because back() on an empty list is undefined.
    if (declared.empty() || (declared.back().info.flags & IO_REPEATING) == 0)
        GTEST_SKIP() << "the last pin does not repeat";
    const vxhost::PinInfo& last = declared.back().info;
    constexpr int64_t kFrames = 256;
    for (int32_t count : {1, 3, 8}) {
        SCOPED_TRACE(std::to_string(count) + " copies");
        vxhost::HostConfig config = QuietConfig();
        // The sum below is taken from the transcript, which QuietConfig leaves off.
        config.record_transcript = true;
        config.honour_sleep = false;  // called for every stretch, asleep or not
        vxhost::Host host(config);
        vxhost::InstanceOptions options;
        options.repeat_count = count;
        vxhost::Instance& m = host.AddInstance(TheTarget().path, "m", options);
        // The probe, opened without a repeat count, gives the base size. With five declared pins
        // and three copies there must be eight, the copies at indexes 5 to 7. Each copy is then
        // compared with the pin it repeats.
        ASSERT_EQ(m.Pins().size(), declared.size() + size_t(count));
        for (size_t k = declared.size(); k < m.Pins().size(); ++k) {
            EXPECT_EQ(m.Pin(int32_t(k)).info.direction, last.direction) << k;
            EXPECT_EQ(m.Pin(int32_t(k)).info.datatype, last.datatype) << k;
        }
        ASSERT_NO_THROW(host.Run(kFrames));
        EXPECT_TRUE(m.Audio().IsOpen());
        // Frames are added up rather than calls counted, so it does not matter how the host
        // divides the run: four stretches of 64 and one of 256 both give 256.
        int64_t processed = 0;
        for (const vxhost::TranscriptEntry& e :
             host.GetTranscript().Select(vxhost::EntryKind::Process, m.Id()))
            processed += e.frames;
        EXPECT_EQ(processed, kFrames) << "samples the module was called for";
    }
}
