// Pin building as the host and the fixture see it: the three numberings, UI
// pins without IO_ALSO_DSP, repeated tails, a smaller HM_PIN_COUNT, revision
// 2150, and the values written into the module's variables.
#include "host_test_util.h"

using namespace vxhost;
using namespace hosttest;

namespace {

// The module's answer to "pins", unpacked. Both vectors run in the module's own pin order, so
// their subscript is an audio-side index, not a declaration index.
struct PinsReport {
    int32_t count = 0;
    std::vector<int32_t> datatypes;
    std::vector<int32_t> in_member;
};

// The reply is one count word followed by a (datatype, in-member) pair per pin, so pin k sits at
// words 1 + 2k and 2 + 2k. With ten pins the last pair is words 19 and 20.
PinsReport AskPins(Host& host, Instance& i) {
    auto r = Ask(host, i, Id("pins"));
    PinsReport out;
    out.count = WordAt(r, 0);
    for (int32_t k = 0; k < out.count; ++k) {
        out.datatypes.push_back(WordAt(r, 1 + 2 * k));
        out.in_member.push_back(WordAt(r, 2 + 2 * k));
    }
    return out;
}

}  // namespace

TEST(Pins, ThreeNumberingsRevision2230) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    ASSERT_EQ(a.Pins().size(), 11u);
    // Declaration 1 is the UI pin without IO_ALSO_DSP: it has no audio-side index, and each pin
    // declared after it moves down by one, so declaration 10 ends at 9.
    const int32_t audio[] = {0, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int32_t j = 0; j < 11; ++j) {
        EXPECT_EQ(a.Pin(j).info.declaration_index, j);
        EXPECT_EQ(a.Pin(j).info.panel_index, j);
        EXPECT_EQ(a.Pin(j).info.audio_index, audio[j]) << j;
    }
    EXPECT_EQ(a.AudioPinCount(), 10);
    EXPECT_EQ(a.PinByAudioIndex(1), OUT);
    // Audio-side indices run from 0 to 9 here, so 10 is the first one without a pin. The lookup
    // answers -1 instead of throwing.
    EXPECT_EQ(a.PinByAudioIndex(10), -1);
    EXPECT_EQ(a.FindPin("Gain"), GAIN);
    // The number after # is not the audio-side index: Mode is declared fifth, at 4, while its
    // audio-side index is 3.
    EXPECT_EQ(a.FindPin("#4"), MODE);
    EXPECT_EQ(a.FindPin("nothing"), -1);
    EXPECT_EQ(a.Pin(GAIN).info.flags, IO_UI_COMMUNICATION | IO_ALSO_DSP);
    EXPECT_EQ(a.Pin(MODE).info.direction, DR_SETTING);
    EXPECT_FALSE(a.Pin(MIDI_IN).info.has_default);
}

TEST(Pins, FrameworkSkipsUiPinsWithoutAlsoDsp) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.Start();
    auto pin_count = host.GetTranscript().Requests(a.Id(), HM_PIN_COUNT);
    ASSERT_EQ(pin_count.size(), 1u);
    EXPECT_EQ(pin_count[0].result, 10);
    PinsReport r = AskPins(host, a);
    ASSERT_EQ(r.count, 10);
    // The entries follow audio-side order, so Out comes directly after In and the UI pin between
    // them leaves no gap.
    EXPECT_EQ(r.datatypes, (std::vector<int32_t>{DT_FSAMPLE, DT_FSAMPLE, DT_FLOAT32, DT_CHOICE,
                                                 DT_INT32, DT_BOOLEAN, DT_STRING, DT_MIDI_STREAM,
                                                 DT_MIDI_STREAM, DT_FSAMPLE}));
    // The two zeros belong to the MIDI stream pins at audio-side indices 7 and 8.
    EXPECT_EQ(r.in_member, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 0, 0, 1}));
    // Without repeats no pin asks for a buffer.
    EXPECT_TRUE(host.GetTranscript().Requests(a.Id(), HM_PIN_BUFFER).empty());
}

TEST(Pins, Revision2150CountsEveryDeclaredPin) {
    Host host;
    Instance& old = host.AddInstance(Fixture2150Path(), "old");
    EXPECT_TRUE(old.IsRevision2150());
    // This revision skips nothing, so both numberings agree. That is what lets the checks below
    // subscript the report with PANEL and GAIN; in a 2230 report entry 3 would be Mode, not Gain.
    for (int32_t j = 0; j < 11; ++j) EXPECT_EQ(old.Pin(j).info.audio_index, j);
    host.Start();
    PinsReport r = AskPins(host, old);
    ASSERT_EQ(r.count, 11);
    EXPECT_EQ(r.datatypes[PANEL], DT_FLOAT32);
    EXPECT_EQ(r.in_member[PANEL], 0);  // own storage
    EXPECT_EQ(r.datatypes[GAIN], DT_FLOAT32);
}

TEST(Pins, Revision2150AndRevision2230DifferInAudioIndices) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    Instance& old = host.AddInstance(Fixture2150Path(), "old");
    host.Start();
    // 'qst ' asks the status of an audio-side index; 'getp' whether it exists.
    EXPECT_EQ(WordAt(Ask(host, a, Id("getp"), {10}), 0), 0);
    // Index 10 is the last of eleven pins here, but one past the end of the ten that the 2230
    // module counts.
    EXPECT_EQ(WordAt(Ask(host, old, Id("getp"), {10}), 0), 1);
    // The Out pin is 1 in 2230 and 2 in 2150: a status for it goes there.
    EXPECT_EQ(a.Pin(OUT).info.audio_index, 1);
    EXPECT_EQ(old.Pin(OUT).info.audio_index, 2);
    // The initial statuses went to the inputs' audio-side indices.
    std::vector<int32_t> a_pins, old_pins;
    for (auto [pin, status] : PinReports(host, a)) a_pins.push_back(pin);
    for (auto [pin, status] : PinReports(host, old)) old_pins.push_back(pin);
    host.RunBlock();
    // PinReports returns everything reported so far, not just what is new, so the vectors must be
    // emptied before they are filled again.
    a_pins.clear();
    old_pins.clear();
    for (auto [pin, status] : PinReports(host, a)) a_pins.push_back(pin);
    for (auto [pin, status] : PinReports(host, old)) old_pins.push_back(pin);
    // The missing indices are the outputs, which get no status: Out and MIDI Out are 1 and 8 here,
    // 2 and 9 in the 2150 list. That list also has 1, the UI pin.
    EXPECT_EQ(a_pins, (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 7, 9}));
    EXPECT_EQ(old_pins, (std::vector<int32_t>{0, 1, 3, 4, 5, 6, 7, 8, 10}));
}

TEST(Pins, RepeatedTailGetsBuffersFromTheHost) {
    Host host;
    InstanceOptions options;
    // The count is of extra copies beyond the declared pin: 3 turns eleven pins into fourteen.
    options.repeat_count = 3;
    Instance& a = host.AddInstance(FixturePath(), "a", options);
    ASSERT_EQ(a.Pins().size(), 14u);
    for (int32_t k = 0; k < 3; ++k) {
        const PinInfo& info = a.Pin(11 + k).info;
        EXPECT_TRUE(info.IsRepeated());
        EXPECT_EQ(info.repeat_number, k + 1);
        // The declared pin counts as the first, so the copies are named from 2: k = 0 gives "Extra
        // In 2".
        EXPECT_EQ(info.name, "Extra In " + std::to_string(k + 2));
        EXPECT_EQ(info.declaration_index, EXTRA_IN);
        // The copies continue each numbering from its own end. The audio side has ten declared
        // pins and the panel side eleven, hence 10 + k against 11 + k.
        EXPECT_EQ(info.audio_index, 10 + k);
        EXPECT_EQ(info.panel_index, 11 + k);
        // A copy has no variable in the module to hold its buffer pointer, which is why the module
        // has to ask for it with HM_PIN_BUFFER.
        EXPECT_EQ(info.variable, nullptr);
        EXPECT_EQ(info.datatype, DT_FSAMPLE);
    }
    host.Start();
    EXPECT_EQ(host.GetTranscript().Requests(a.Id(), HM_PIN_COUNT).at(0).result, 13);
    auto buffers = host.GetTranscript().Requests(a.Id(), HM_PIN_BUFFER);
    ASSERT_EQ(buffers.size(), 3u);
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(buffers[k].index, 10 + k);
        // The answer is compared as a 32-bit word, so the cast keeps just the low half of a 64-bit
        // buffer address.
        EXPECT_EQ(buffers[k].result, int32_t(reinterpret_cast<intptr_t>(a.Pin(11 + k).buffer)));
        EXPECT_NE(buffers[k].result, 0);
    }
    PinsReport r = AskPins(host, a);
    ASSERT_EQ(r.count, 13);
    for (int32_t k = 10; k < 13; ++k) {
        EXPECT_EQ(r.datatypes[k], DT_FSAMPLE);
        EXPECT_EQ(r.in_member[k], 0);
    }
}

TEST(Pins, RepeatCountCanChangeBeforeOpenOnly) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    // Set before the count changes, so that the check below would notice if rebuilding the tail
    // reset the declared pins.
    host.SetPinValue("a", "Gain", 1.5);
    a.SetRepeatCount(2);
    EXPECT_EQ(a.Pins().size(), 13u);
    EXPECT_EQ(a.Pin(GAIN).value.number, 1.5);  // declared pins keep their values
    a.SetRepeatCount(0);
    EXPECT_EQ(a.Pins().size(), 11u);
    host.Start();
    EXPECT_THROW(a.SetRepeatCount(1), HostError);
}

TEST(Pins, FewerHostPinsThanDeclarations) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    // This has to come before Start, because the module asks for the count while it is being
    // opened.
    a.Audio().SetPinCountAnswer(5);
    host.Start();
    EXPECT_EQ(host.GetTranscript().Requests(a.Id(), HM_PIN_COUNT).at(0).result, 5);
    PinsReport r = AskPins(host, a);
    ASSERT_EQ(r.count, 5);
    EXPECT_EQ(r.datatypes, (std::vector<int32_t>{DT_FSAMPLE, DT_FSAMPLE, DT_FLOAT32, DT_CHOICE,
                                                 DT_INT32}));
    EXPECT_EQ(WordAt(Ask(host, a, Id("getp"), {4}), 0), 1);
    // The host still has a pin at index 5, but the module stops at the count it was told, so 4 is
    // its last.
    EXPECT_EQ(WordAt(Ask(host, a, Id("getp"), {5}), 0), 0);
    host.RunBlock();  // statuses for pins the module ignores do no harm
}

TEST(Pins, DefaultsAreWrittenIntoTheVariablesBeforeOpen) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.Start();
    auto r = Ask(host, a, Id("vals"));
    EXPECT_EQ(FloatAt(r, 0), 2.5f);
    EXPECT_EQ(WordAt(r, 1), 5);  // "Half"
    EXPECT_EQ(WordAt(r, 2), 7);
    EXPECT_EQ(WordAt(r, 3), 1);
    // Four 4-byte words come first, so the text starts at byte 16. It runs to the end of the reply
    // with no terminating zero, which would make the strings differ.
    EXPECT_EQ(std::string(r.begin() + 16, r.end()), "hello");
}

TEST(Pins, UserValuesAreWrittenBeforeOpen) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.SetPinValue("a", "Gain", 1.25);
    // Settings given as text are converted by the pin's datatype: "on" becomes the item's value 1,
    // "42" an integer and "false" 0.
    host.SetPinValue("a", "Mode", "on");
    host.SetPinValue("a", "Count", "42");
    host.SetPinValue("a", "Flag", "false");
    host.SetPinValue("a", "Name", "world");
    host.Start();
    auto r = Ask(host, a, Id("vals"));
    EXPECT_EQ(FloatAt(r, 0), 1.25f);
    EXPECT_EQ(WordAt(r, 1), 1);
    EXPECT_EQ(WordAt(r, 2), 42);
    EXPECT_EQ(WordAt(r, 3), 0);
    EXPECT_EQ(std::string(r.begin() + 16, r.end()), "world");
}

// Item text is matched without regard to case, and what gets stored is the item's value, not its
// position. Text that matches no item may still be a value, as "1" is; "Quarter" is neither and
// throws.
TEST(Pins, ChoiceByItemTextOrValue) {
    Host host;
    host.AddInstance(FixturePath(), "a");
    host.SetPinValue("a", "Mode", "Off");
    EXPECT_EQ(host.GetPin("a", "Mode").value.number, 0);
    host.SetPinValue("a", "Mode", "HALF");
    EXPECT_EQ(host.GetPin("a", "Mode").value.number, 5);
    host.SetPinValue("a", "Mode", "1");
    EXPECT_EQ(host.GetPin("a", "Mode").value.number, 1);
    host.SetPinValue("a", "Mode", 5.0);
    EXPECT_EQ(host.GetPin("a", "Mode").value.number, 5);
    EXPECT_THROW(host.SetPinValue("a", "Mode", "Quarter"), HostError);
}

TEST(Pins, UncheckedValuesReachTheVariableAsTheyAre) {
    // A choice the list does not hold, before open and at a later block (the
    // status event writes the stored word back, so the word must stay).
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    // No item has the value 3, so the checked setter refuses what the unchecked one then lets
    // through.
    EXPECT_THROW(host.SetPinValue("a", "Mode", 3.0), HostError);
    host.SetPinValueUnchecked("a", "Mode", 3.0);
    host.Start();
    EXPECT_EQ(WordAt(Ask(host, a, Id("vals")), 1), 3);
    host.SetPinValueUnchecked("a", "Mode", -32768.0);
    // After the start a new value travels with a status event, so it takes a block to reach the
    // variable.
    host.RunBlock();
    EXPECT_EQ(WordAt(Ask(host, a, Id("vals")), 1), -32768);
    // Only the variable's width bounds the word.
    for (double wide : {32768.0, -32769.0, 0.5}) {
        // Mode is stored in 16 bits: 32768 and -32769 are each one step outside its range, and 0.5
        // is not a whole number.
        EXPECT_THROW(host.SetPinValueUnchecked("a", "Mode", wide), HostError) << wide;
    }
    // 2147483648 is one more than a 32-bit integer holds, while its negative is exactly INT32_MIN
    // and fits.
    EXPECT_THROW(host.SetPinValueUnchecked("a", "Count", 2147483648.0), HostError);
    host.SetPinValueUnchecked("a", "Count", -2147483648.0);
    host.RunBlock();
    EXPECT_EQ(WordAt(Ask(host, a, Id("vals")), 2), INT32_MIN);
}

TEST(Pins, UnconnectedAudioInputHoldsItsDefaultInVoltsOverTen) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.Start();
    const float* in = a.Pin(IN).buffer;
    ASSERT_NE(in, nullptr);
    // A default of 5 volts over ten gives 0.5. The buffer is already filled after Start, before a
    // block has run.
    for (int i = 0; i < host.Config().block_size; ++i) ASSERT_EQ(in[i], 0.5f);
    for (int i = 0; i < host.Config().block_size; ++i) ASSERT_EQ(a.Pin(EXTRA_IN).buffer[i], 0.0f);
}

TEST(Pins, ValueErrorsNameThePlace) {
    Host host;
    host.AddInstance(FixturePath(), "a");
    // Returns the error's text, or an empty string if nothing was thrown. A search in the empty
    // string finds nothing, so a missing exception fails the check too.
    auto message = [&](auto f) {
        try {
            f();
        } catch (const HostError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_NE(message([&] { host.SetPinValue("a", "Nope", 1.0); }).find("no pin 'Nope'"),
              std::string::npos);
    EXPECT_NE(message([&] { host.SetPinValue("b", "Gain", 1.0); }).find("no instance 'b'"),
              std::string::npos);
    EXPECT_NE(message([&] { host.SetPinValue("a", "Out", 1.0); }).find("a.Out"),
              std::string::npos);
    // A fraction given for an integer pin is refused, not rounded.
    EXPECT_NE(message([&] { host.SetPinValue("a", "Count", "1.5"); }).find("not an integer"),
              std::string::npos);
    EXPECT_NE(message([&] { host.SetPinValue("a", "MIDI In", "1"); }).find("MIDI"),
              std::string::npos);
}
