// The midi_rule_rewriter deliverable as the host sees it: identity and pins,
// where its rules come from (text pins, rule file), and the worked
// scenarios of its engine, each with the messages that must leave, worked
// out by hand from the rules and the MIDI controller sequences.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "finishes_within.h"
#include "rewriter_rig.h"
#include "temp_dir.h"
#include "vx_host/library.h"

namespace {

using midi_test::After;
using midi_test::At;
using midi_test::Cc;
using midi_test::Message;
using midi_test::Midi;
using midi_test::NoteOn;
using midi_test::Rewriter;

// ---- Identity and pins -------------------------------------------------------

const char* const kAboutLines[] = {
    "MW_MIDIRemapper v1.2",
    "",
    "Summary:",
    "\tChanges MIDI messages on the fly. Any Note Off, Note On, Polyphonic",
    "\tKey Pressure, Control Change, Program Change, Channel Aftertouch or",
    "\tPitch Bend message, or RPN or NRPN message sequence, can be changed",
    "\tto any other, making substitutions as specified in a set of rules.",
    "",
    "Quick Notes:",
    "",
    "Rules can be entered using the 10 pins, or in a text file. Rules in a text file should",
    "be entered 1 per line.",
    "",
    "Basic Rule Format - 13 comma-separated values:",
    "",
    "<Channel In>,<Status In>,<Data1 Min In>,<Data1 Max In>,<Data2 Min In>,<Data2 Max In>,",
    "<Pass Message On Flag>,",
    "<Channel Out>,<Status Out>,<Data1 Min Out>,<Data1 Max Out>,<Data2 Min Out>,<Data2 Max Out>",
    "",
    "Example: 1,PitchB,*,*,65,127,N,*,Ctrl,5,5,0,127",
    "",
    "This would change positive Pitch Bend messages on Channel 1 into CC05 (Portamento Time) "
    "messages.",
    "",
    "Channels range from 1 - 16.",
    "The following status abbreviations are used: (they are NOT case-sensitive)",
    "\tNoteOff\t\tNote Off",
    "\tNoteOn\t\tNote On",
    "\tKeyAft\t\tPolyphonic Key Pressure",
    "\tCtrl\t\tControl Change",
    "\tProgChg\t\tProgram Change",
    "\tChanAft\t\tChannel Aftertouch",
    "\tPitchB\t\tPitch Bend",
    "\tRPN\t\tRegistered Parameter Number*",
    "\tNRPN\t\tNon-Registered Parameter Number*",
    "",
    "\t(*Rules that use these codes automatically recognize and/or generate the proper",
    "\t  sequences of CC messages, with MSBs and LSBs combined/separated as needed)",
    "",
    "Data fields range from 0 - 127, except in RPN/NRPNs, where they range from 0 - 16383.",
    "Use a 0 in the data2 field for ProgChg and ChanAft messages, which don't use the field.",
    "A * in an \"In\" field will match anything; use a * in an \"Out\" field to indicate no "
    "change.",
};

std::string Path() { return vxtest::ModulePath(midi_test::kDeliverable); }

TEST(RewriterIdentity, NameIdentifierAndItsHelpOnTheRuleFormat) {
    const auto library = vxhost::Library::Load(Path());
    std::string about;
    // Each line gets a newline, the last one included, so the module's text must end in a newline
    // too for the comparison further down to hold.
    for (const char* line : kAboutLines) about += std::string(line) + "\n";

    VXModuleProperties p;
    // A recognisable pattern goes into both flag words before the call. The checks below find it
    // again only if the module writes to neither of them.
    p.flags = 0x5A5A5A5A;
    p.extra_flags = 0x5A5A5A5A;
    // Index 0 is the one module in the library: the call answers 1 here and 0 for index 1 below.
    ASSERT_EQ(library->GetModuleProperties(0, &p), 1);
    EXPECT_STREQ(p.name, "MW_MIDIRemapper");
    EXPECT_STREQ(p.id, "MW_MIDIRemapper 1.2+");
    EXPECT_EQ(std::string(p.about), about);
    EXPECT_EQ(p.sdk_version, 2230);
    EXPECT_EQ(p.flags, 0x5A5A5A5A) << "flag words are left alone";
    EXPECT_EQ(p.extra_flags, 0x5A5A5A5A);

    VXModuleProperties q;
    // Cleared first, so that the 2230 found afterwards can only have been written by the call,
    // even though that call answers 0.
    q.sdk_version = 0;
    EXPECT_EQ(library->GetModuleProperties(1, &q), 0);
    EXPECT_EQ(q.sdk_version, 2230) << "the version is written for every index";
    // The index is valid here and the type is not, while the next line has it the other way round;
    // either alone must give a null pointer.
    EXPECT_EQ(library->MakeModule(0, VX_TYPE_GUI, nullptr, 0), nullptr) << "no panel side";
    EXPECT_EQ(library->MakeModule(1, VX_TYPE_AUDIO, nullptr, 0), nullptr);
}

TEST(RewriterPins, FourteenPinsInTheirOrder) {
    const vxhost::ModuleDescription d = vxhost::DescribeModule(Path());
    // One expected pin. A null default_text or extra demands that the pin reports none at all; a
    // text that is not null, even an empty one, demands that has_default or has_extra is set.
    struct Row {
        std::string name;
        int32_t direction, datatype;
        const char* default_text;  // null: none
        const char* extra;         // null: none
        int32_t flags;
        bool variable;
    };
    // The order is part of the check, because a pin's place in this list is the index under which
    // the host addresses it. File, for instance, is index 3, which the file path test further down
    // relies on.
    std::vector<Row> rows = {
        {"MIDI In", DR_IN, DT_MIDI_STREAM, nullptr, nullptr, 0, false},
        {"MIDI Out", DR_OUT, DT_MIDI_STREAM, nullptr, nullptr, 0, false},
        {"Rule Source", DR_IN, DT_CHOICE, "0", "Text Entry,File", 0, true},
        {"File", DR_IN, DT_STRING, "rulefile.txt", "txt", IO_FILE_PIN, true},
    };
    // The ten rule pins follow the four fixed ones, so Rule n has index 3 + n: Rule 1 is pin 4 and
    // Rule 10 is pin 13.
    for (int i = 1; i <= 10; ++i)
        rows.push_back({"Rule " + std::to_string(i), DR_IN, DT_STRING, "", nullptr, 0, true});
    // This has to stop the test on a mismatch, since the loop below uses the row index on d.pins
    // as well.
    ASSERT_EQ(d.pins.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const vxhost::PinInfo& pin = d.pins[i];
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pin.name, row.name);
        EXPECT_EQ(pin.direction, row.direction);
        EXPECT_EQ(pin.datatype, row.datatype);
        EXPECT_EQ(pin.has_default, row.default_text != nullptr);
        // Only an expected text is compared; for a null row the has_default check above has
        // already said everything.
        if (row.default_text) {
            EXPECT_EQ(pin.default_text, row.default_text);
        }
        EXPECT_EQ(pin.has_extra, row.extra != nullptr);
        if (row.extra) {
            EXPECT_EQ(pin.extra, row.extra);
        }
        EXPECT_EQ(pin.flags, row.flags);
        // Only the presence of the pointer is compared, not where it points. The two MIDI pins
        // must have none, every other pin must have one.
        EXPECT_EQ(pin.variable != nullptr, row.variable);
        EXPECT_EQ(pin.audio_index, int32_t(i)) << "every pin has a VXPin";
    }
}

// Reads the host's transcript from start to end and counts the sleep requests that lie between one
// call into the module and the next. Exactly one must follow each process call and each pin
// update: none would leave the module awake, two would mean that it asks twice.
TEST(RewriterAudioSide, SleepsAfterEveryProcessCallAndEveryNotification) {
    Rewriter r;
    r.RunTo(256);
    // Asleep after the stretch that follows the start's notifications (the
    // host gives an event that one process call), so the host calls no more
    // processes; these calls stand for the ones it makes when the module is
    // woken.
    for (int32_t frames : {64, 1, 17}) r.rig.module.Audio().CallProcess(0, frames);
    // Each process call and each status notification asks to sleep once.
    int processes = 0, updates = 0;
    int sleeps = -1;  // since the last call into the module; -1 before the first
    for (const vxhost::TranscriptEntry& e : r.rig.host.GetTranscript().Entries()) {
        // The two kinds of entry that open a new count. Meeting one also closes the count of the
        // call before it, which is why the check comes before the reset to 0.
        const bool call = e.kind == vxhost::EntryKind::Process ||
                          (e.kind == vxhost::EntryKind::Event && e.event.type == ET_PIN_UPDATE);
        if (call) {
            // A negative count means that no process call or update is waiting for its sleep
            // request, so there is nothing to check yet.
            if (sleeps >= 0) {
                EXPECT_EQ(sleeps, 1);
            }
            sleeps = 0;
            (e.kind == vxhost::EntryKind::Process ? processes : updates) += 1;
        } else if (e.kind == vxhost::EntryKind::Request && e.opcode == HM_SLEEP) {
            ++sleeps;
        } else if (e.kind != vxhost::EntryKind::Request) {
            // The next process call or update then starts a fresh count without checking this one.
            sleeps = -1;  // a dispatcher call: not one of ours to count
        }
    }
    // The loop checks a call only when the next one turns up, so the last call's count is left
    // over and is checked here.
    EXPECT_EQ(sleeps, 1);
    // 13 is the fourteen pins less MIDI Out, the only output.
    EXPECT_EQ(updates, 13) << "one status per input at the start";
    // One call is the host's own after the start; the other three are the direct calls above with
    // 64, 1 and 17 frames.
    EXPECT_EQ(processes, 1 + 3);
}

// ---- Worked scenarios ----------------------------------------------------------

struct Scenario {
    // Put into the failure trace, so it is what tells a failing scenario from the others.
    const char* why;
    // Entry i goes to the pin Rule i + 1. The order matters: a message is tried against the rules
    // from the first on, and a matching rule with pass N or Discard ends the search.
    std::vector<std::string> rules;
    // The clocks are absolute and listed in rising order.
    std::vector<Midi> in;
    // Everything that must leave, compared in full: words, clocks and order. A message that should
    // be dropped is tested by its absence here.
    std::vector<Midi> out;
};

// The LSB travels as the first data byte and the MSB as the second, so a rule's Data2 bounds on
// PitchB apply to the MSB: with bounds 65 to 127, an MSB of 64 (the centre) does not match.
uint32_t Bend(int channel, int lsb, int msb) { return Message(0xE0, channel, lsb, msb); }

// Appends the parts in the order given and does not sort by clock, so callers must list them in
// the order in which the messages arrive or leave.
std::vector<Midi> Join(std::initializer_list<std::vector<Midi>> parts) {
    std::vector<Midi> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Registered parameter 0 set to 1 * 128 + 2 = 130. The value is complete only with its LSB at
// clock 40, so a module that holds the sequence back sends all of it, or whatever a rule makes of
// it, at 40.
const std::vector<Midi> kRpnZeroValue130 = {
    {10, Cc(1, 101, 0)}, {20, Cc(1, 100, 0)}, {30, Cc(1, 6, 1)}, {40, Cc(1, 38, 2)}};

// The same value for a non-registered parameter. Only the selecting controllers differ (99 and 98
// in place of 101 and 100), so a rule that treats this differently from the sequence above must
// have told the two families apart.
const std::vector<Midi> kNrpnZeroValue130 = {
    {10, Cc(1, 99, 0)}, {20, Cc(1, 98, 0)}, {30, Cc(1, 6, 1)}, {40, Cc(1, 38, 2)}};

// Parameter controllers are held until their sequence is complete or another message on the
// channel ends it, so many expected words carry a later clock than the one they arrived at.
// Controllers that would only repeat what was last sent for the same parameter are left out: a
// note rewritten into an NRPN sends four controllers for 60/100, but for 60/101 just the new LSB.
// A 14-bit number under a 7-bit status is limited to 127: parameter 7 * 128 + 104 = 1000 with
// value 125 * 128 = 16000 leaves as controller 127 with value 127.
std::vector<Scenario> Scenarios() {
    // Scaled results are worked out as Out Min + (value - In Min) / (In Max - In Min) * (Out Max -
    // Out Min) + 0.5, with the fraction cut off. Bend MSB 96 from 65-127 into 0-127 gives 31 / 62
    // * 127 + 0.5 = 64, and controller value 64 from 0-127 into 0-64 gives 32.25 + 0.5, cut to 32.
    return {
        {"a registered parameter change leaves whole once its value is complete", {},
         kRpnZeroValue130,
         At(40, {Cc(1, 101, 0), Cc(1, 100, 0), Cc(1, 6, 1), Cc(1, 38, 2)})},
        {"the same change again repeats only the value; a lone value MSB then goes alone", {},
         Join({kRpnZeroValue130,
               {{50, Cc(1, 101, 0)}, {60, Cc(1, 100, 0)}, {70, Cc(1, 6, 1)}, {80, Cc(1, 38, 2)},
                {90, Cc(1, 6, 3)}}}),
         Join({At(40, {Cc(1, 101, 0), Cc(1, 100, 0), Cc(1, 6, 1), Cc(1, 38, 2)}),
               At(80, {Cc(1, 6, 1), Cc(1, 38, 2)}), At(90, {Cc(1, 6, 3)})})},
        {"a value controller without a parameter number is an ordinary controller", {},
         {{10, Cc(1, 6, 5)}, {20, Cc(2, 38, 9)}}, {{10, Cc(1, 6, 5)}, {20, Cc(2, 38, 9)}}},
        {"held controllers leave before the note that ends them, at its clock", {},
         {{10, Cc(1, 99, 1)}, {20, Cc(1, 98, 2)}, {30, NoteOn(1, 60, 100)}},
         At(30, {Cc(1, 99, 1), Cc(1, 98, 2), NoteOn(1, 60, 100)})},
        {"an increment passed on leaves as its controllers", {},
         {{10, Cc(1, 101, 0)}, {20, Cc(1, 100, 1)}, {30, Cc(1, 96, 5)}},
         At(30, {Cc(1, 101, 0), Cc(1, 100, 1), Cc(1, 96, 5)})},
        {"a decrement likewise, on another channel", {},
         {{10, Cc(5, 99, 2)}, {20, Cc(5, 98, 3)}, {30, Cc(5, 97, 1)}},
         At(30, {Cc(5, 99, 2), Cc(5, 98, 3), Cc(5, 97, 1)})},
        {"a rule with Status In RPN also selects the registered increment",
         {"1,RPN,*,*,*,*,N,2,*,*,*,*,*"},
         {{10, Cc(1, 101, 0)}, {20, Cc(1, 100, 1)}, {30, Cc(1, 96, 5)}},
         At(30, {Cc(2, 101, 0), Cc(2, 100, 1), Cc(2, 96, 5)})},
        {"Status In * on channel 1 selects every channel-1 message, assembled ones too",
         {"1,*,*,*,*,*,N,3,*,*,*,*,*"},
         Join({{{5, NoteOn(1, 60, 100)}, {6, NoteOn(2, 61, 101)}}, kRpnZeroValue130}),
         Join({{{5, NoteOn(3, 60, 100)}, {6, NoteOn(2, 61, 101)}},
               At(40, {Cc(3, 101, 0), Cc(3, 100, 0), Cc(3, 6, 1), Cc(3, 38, 2)})})},
        {"pass Y and then a matching pass N rule: both rewrites, not the message",
         {"1,NoteOn,*,*,*,*,Y,2,*,*,*,*,*", "1,NoteOn,*,*,*,*,N,3,*,*,*,*,*"},
         {{10, NoteOn(1, 60, 100)}}, At(10, {NoteOn(2, 60, 100), NoteOn(3, 60, 100)})},
        {"an unset pass flag acts as Y", {"1,NoteOn,*,*,*,*,?,2,*,*,*,*,*"},
         {{10, NoteOn(1, 60, 100)}}, At(10, {NoteOn(2, 60, 100), NoteOn(1, 60, 100)})},
        {"Discard before any other matching rule drops the message",
         {"1,NoteOn,*,*,*,*,N,*,Discard,*,*,*,*", "1,NoteOn,*,*,*,*,N,2,*,*,*,*,*"},
         {{10, NoteOn(1, 60, 100)}, {20, NoteOn(4, 60, 100)}}, {{20, NoteOn(4, 60, 100)}}},
        {"Discard after a pass Y rule drops only the incoming message",
         {"1,NoteOn,*,*,*,*,Y,2,*,*,*,*,*", "1,NoteOn,*,*,*,*,N,*,Discard,*,*,*,*"},
         {{10, NoteOn(1, 60, 100)}}, {{10, NoteOn(2, 60, 100)}}},
        {"positive pitch bend into controller 5: 65 -> 0, 96 -> 64, 127 -> 127; 64 passes",
         {"1,PitchB,*,*,65,127,N,*,Ctrl,5,5,0,127"},
         {{10, Bend(1, 0, 65)}, {20, Bend(1, 0, 96)}, {30, Bend(1, 0, 127)}, {40, Bend(1, 0, 64)}},
         {{10, Cc(1, 5, 0)}, {20, Cc(1, 5, 64)}, {30, Cc(1, 5, 127)}, {40, Bend(1, 0, 64)}}},
        {"In bounds * scale from 0-127: into 0-64, 127 -> 64, 0 -> 0, 64 -> 32",
         {"1,Ctrl,7,7,*,*,N,*,*,*,*,0,64"},
         {{10, Cc(1, 7, 127)}, {20, Cc(1, 7, 0)}, {30, Cc(1, 7, 64)}},
         {{10, Cc(1, 7, 64)}, {20, Cc(1, 7, 0)}, {30, Cc(1, 7, 32)}}},
        {"a downward Out range: 127 - 10/127 * 127 + 0.5 -> 117",
         {"1,Ctrl,7,7,0,127,N,*,*,*,*,127,0"}, {{10, Cc(1, 7, 10)}}, {{10, Cc(1, 7, 117)}}},
        {"a system message leaves at once; held controllers stay held", {},
         {{10, Cc(1, 99, 1)}, {20, 0xF8}, {30, NoteOn(1, 60, 100)}},
         {{20, 0xF8}, {30, Cc(1, 99, 1)}, {30, NoteOn(1, 60, 100)}}},
        {"program numbers are written from 1", {"1,ProgChg,1,128,0,0,N,*,ProgChg,1,1,0,0"},
         {{10, Message(0xC0, 1, 37)}, {20, Message(0xC0, 2, 37)}},
         {{10, Message(0xC0, 1, 0)}, {20, Message(0xC0, 2, 37)}}},
        {"'<' and '>' together swap the data values", {"1,NoteOn,*,*,*,*,N,*,*,*,*,*,*,<,>"},
         {{10, NoteOn(1, 60, 100)}}, {{10, NoteOn(1, 100, 60)}}},
        {"'>' alone copies the first data value into the second",
         {"1,KeyAft,*,*,*,*,N,*,*,*,*,*,*,>"}, {{10, Message(0xA0, 1, 60, 10)}},
         {{10, Message(0xA0, 1, 60, 60)}}},
        {"a note rewritten into an NRPN leaves as controllers, unchanged ones not repeated",
         {"1,NoteOn,*,*,*,*,N,*,NRPN,*,*,*,*"},
         {{10, NoteOn(1, 60, 100)}, {20, NoteOn(1, 60, 101)}},
         Join({At(10, {Cc(1, 99, 0), Cc(1, 98, 60), Cc(1, 6, 0), Cc(1, 38, 100)}),
               At(20, {Cc(1, 38, 101)})})},
        {"rules producing sequences leave the controllers of a sequence alone",
         {"*,Ctrl,*,*,*,*,N,*,RPN,*,*,*,*"}, {{10, Cc(1, 7, 100)}},
         At(10, {Cc(1, 101, 0), Cc(1, 100, 7), Cc(1, 6, 0), Cc(1, 38, 100)})},
        {"an NRPN rule leaves a registered parameter alone", {"1,NRPN,*,*,*,*,N,2,*,*,*,*,*"},
         kRpnZeroValue130,
         At(40, {Cc(1, 101, 0), Cc(1, 100, 0), Cc(1, 6, 1), Cc(1, 38, 2)})},
        {"an RPN rule leaves a non-registered parameter alone", {"1,RPN,*,*,*,*,N,2,*,*,*,*,*"},
         kNrpnZeroValue130,
         At(40, {Cc(1, 99, 0), Cc(1, 98, 0), Cc(1, 6, 1), Cc(1, 38, 2)})},
        {"an NRPN rule leaves registered increments and decrements alone",
         {"1,NRPN,*,*,*,*,N,2,*,*,*,*,*"},
         {{10, Cc(1, 101, 0)}, {20, Cc(1, 100, 1)}, {30, Cc(1, 96, 5)}, {40, Cc(1, 97, 3)}},
         Join({At(30, {Cc(1, 101, 0), Cc(1, 100, 1), Cc(1, 96, 5)}), At(40, {Cc(1, 97, 3)})})},
        {"an RPN rule leaves non-registered increments and decrements alone",
         {"1,RPN,*,*,*,*,N,2,*,*,*,*,*"},
         {{10, Cc(1, 99, 2)}, {20, Cc(1, 98, 3)}, {30, Cc(1, 96, 5)}, {40, Cc(1, 97, 1)}},
         Join({At(30, {Cc(1, 99, 2), Cc(1, 98, 3), Cc(1, 96, 5)}), At(40, {Cc(1, 97, 1)})})},
        {"an NRPN rule selects the non-registered increment and decrement",
         {"1,NRPN,*,*,*,*,N,2,*,*,*,*,*"},
         {{10, Cc(1, 99, 2)}, {20, Cc(1, 98, 3)}, {30, Cc(1, 96, 5)}, {40, Cc(1, 97, 1)}},
         Join({At(30, {Cc(2, 99, 2), Cc(2, 98, 3), Cc(2, 96, 5)}), At(40, {Cc(2, 97, 1)})})},
        {"In bounds below the top: each bound matches, one past it does not",
         {"1,NoteOn,20,60,10,100,N,2,*,*,*,*,*"},
         {{1, NoteOn(1, 19, 50)}, {2, NoteOn(1, 20, 50)}, {3, NoteOn(1, 60, 50)},
          {4, NoteOn(1, 61, 50)}, {5, NoteOn(1, 40, 9)}, {6, NoteOn(1, 40, 10)},
          {7, NoteOn(1, 40, 100)}, {8, NoteOn(1, 40, 101)}},
         {{1, NoteOn(1, 19, 50)}, {2, NoteOn(2, 20, 50)}, {3, NoteOn(2, 60, 50)},
          {4, NoteOn(1, 61, 50)}, {5, NoteOn(1, 40, 9)}, {6, NoteOn(2, 40, 10)},
          {7, NoteOn(2, 40, 100)}, {8, NoteOn(1, 40, 101)}}},
        {"a 14-bit Data2 Max In matches the value at the bound (1 * 128 + 72 = 200)",
         {"1,RPN,*,*,0,200,N,2,*,*,*,*,*"},
         {{10, Cc(1, 101, 0)}, {20, Cc(1, 100, 0)}, {30, Cc(1, 6, 1)}, {40, Cc(1, 38, 72)}},
         At(40, {Cc(2, 101, 0), Cc(2, 100, 0), Cc(2, 6, 1), Cc(2, 38, 72)})},
        {"and not the value one above it",
         {"1,RPN,*,*,0,200,N,2,*,*,*,*,*"},
         {{10, Cc(1, 101, 0)}, {20, Cc(1, 100, 0)}, {30, Cc(1, 6, 1)}, {40, Cc(1, 38, 73)}},
         At(40, {Cc(1, 101, 0), Cc(1, 100, 0), Cc(1, 6, 1), Cc(1, 38, 73)})},
        {"a rule whose channel does not exist is no rule", {"17,NoteOn,*,*,*,*,N,*,Discard,*,*,*,*",
                                                            "1,NoteOn,*,*,*,*,N,0,*,*,*,*,*"},
         {{10, NoteOn(1, 60, 100)}}, {{10, NoteOn(1, 60, 100)}}},

        // Mends.
        {"a run of parameter controllers longer than the queue leaves in order, none lost", {},
         {{10, Cc(1, 99, 1)}, {11, Cc(1, 98, 2)}, {12, Cc(1, 99, 3)}, {13, Cc(1, 98, 4)},
          {14, Cc(1, 99, 5)}, {15, Cc(1, 98, 6)}, {20, NoteOn(1, 60, 100)}},
         Join({At(15, {Cc(1, 99, 1), Cc(1, 98, 2), Cc(1, 99, 3), Cc(1, 98, 4), Cc(1, 99, 5)}),
               At(20, {Cc(1, 98, 6), NoteOn(1, 60, 100)})})},
        {"a finished sequence is not sent again by a controller on another channel",
         {"1,RPN,0,16383,0,16383,N,*,Ctrl,7,7,0,127"},
         Join({kRpnZeroValue130, {{50, Cc(2, 101, 5)}}}),
         // 130 / 16383 * 127 + 0.5 = 1.51
         {{40, Cc(1, 7, 1)}, {50, Cc(2, 101, 5)}}},
        {"parameter controllers released as they are make the next sequence name its "
         "parameter again",
         {},
         {{10, Cc(1, 101, 0)}, {11, Cc(1, 100, 2)}, {12, Cc(1, 97, 0)},
          {20, Cc(1, 101, 0)}, {21, Cc(1, 100, 3)}, {22, Cc(1, 100, 2)}, {23, Cc(1, 101, 0)},
          {24, Cc(1, 6, 0x44)}, {30, NoteOn(1, 60, 100)}},
         // At 22 the second 100 releases 101 = 0 and 100 = 3, which select
         // parameter 3 at the receiver; the value at 30 is for parameter 2.
         Join({At(12, {Cc(1, 101, 0), Cc(1, 100, 2), Cc(1, 97, 0)}),
               At(22, {Cc(1, 101, 0), Cc(1, 100, 3)}),
               At(30, {Cc(1, 101, 0), Cc(1, 100, 2), Cc(1, 6, 0x44), Cc(1, 38, 0),
                       NoteOn(1, 60, 100)})})},
        {"a 14-bit value kept under a 7-bit status is clamped, not spilled",
         {"1,NRPN,*,*,*,*,N,*,Ctrl,*,*,*,*"},
         {{10, Cc(1, 99, 7)}, {11, Cc(1, 98, 104)}, {12, Cc(1, 6, 125)}, {13, Cc(1, 38, 0)}},
         {{13, Cc(1, 127, 127)}}},
        {"scaled values past 0-127 are clamped",
         {"1,NoteOn,*,*,*,*,N,*,*,*,*,0,200", "2,NoteOn,*,*,*,*,N,*,*,*,*,-50,-10",
          "1,ChanAft,*,*,*,*,N,*,ProgChg,0,0,0,0"},
         {{10, NoteOn(1, 60, 127)}, {11, NoteOn(1, 60, 64)}, {12, NoteOn(2, 60, 64)},
          {13, Message(0xD0, 1, 5)}},
         // 64 / 127 * 200 + 0.5 = 101.3; program "0" is 0 - 1
         {{10, NoteOn(1, 60, 127)}, {11, NoteOn(1, 60, 101)}, {12, NoteOn(2, 60, 0)},
          {13, Message(0xC0, 1, 0)}}},
        {"14-bit results past 16383 are clamped", {"3,NoteOn,*,*,*,*,N,*,NRPN,*,*,0,20000"},
         {{10, NoteOn(3, 60, 127)}},
         At(10, {Cc(3, 99, 0), Cc(3, 98, 60), Cc(3, 6, 127), Cc(3, 38, 127)})},
        {"words from outside leave as legal MIDI: three bytes, 7-bit data, no data byte alone",
         {},
         {{10, 0xFF0000F8u}, {11, 0x12FFFF90u}, {12, 0x40u}, {13, 0x00FFFFF2u}},
         {{10, 0xF8}, {11, 0x7F7F90}, {13, 0x7F7FF2}}},
    };
}

TEST(RewriterScenarios, MessagesThatLeave) {
    for (const Scenario& s : Scenarios()) {
        SCOPED_TRACE(s.why);
        // A new module for each scenario, because the engine remembers held controllers and the
        // parameter and value it sent last. With a shared one, a scenario's result would depend on
        // those before it.
        Rewriter r(s.rules);
        EXPECT_EQ(r.Play(s.in), s.out);
    }
}

// ---- Rule sources -----------------------------------------------------------------

// A folder of its own for rule files, removed with its files.
struct RuleFolder {
    void Write(const std::string& name, const std::string& text) {
        // Binary mode keeps "\r\n" and "\n" exactly as the test wrote them. The stream is a
        // temporary, so the file is flushed and closed when this statement ends, before any module
        // opens it.
        std::ofstream(path + "/" + name, std::ios::binary) << text;
        files.push_back(name);
    }
    // The rig's usual configuration with this folder as the host's file directory, so that tests
    // can put bare names such as "rules.txt" on the File pin.
    vxhost::HostConfig Config() const {
        vxhost::HostConfig c = vxtest::RigConfig();
        c.file_directory = path;
        return c;
    }
    // Must stay above path: members are initialised in the order of their declaration, and path
    // asks dir for its location.
    vxtest::TempDir dir{"rule_rewriter_"};
    std::string path = dir.Path();
    std::vector<std::string> files;
};

// The three rules that the source tests share. The first copies channel 1 notes to channel 2 and
// passes the original on, the second moves that original to channel 3, and the third turns
// controller 7 into controller 8.
const std::string kRule1 = "1,NoteOn,*,*,*,*,Y,2,*,*,*,*,*";
const std::string kRule2 = "1,NoteOn,*,*,*,*,N,3,*,*,*,*,*";
const std::string kRule3 = "1,Ctrl,7,7,*,*,N,*,Ctrl,8,8,*,*";

// One note for rules 1 and 2, one controller for rule 3, and a channel 2 note that matches none of
// them.
const std::vector<Midi> kProbe = {
    {10, NoteOn(1, 60, 100)}, {20, Cc(1, 7, 5)}, {30, NoteOn(2, 61, 1)}};
// Losing any one rule shows here: without rule 1 the channel 2 copy at clock 10 is missing,
// without rule 2 the original note leaves on channel 1 instead of 3, and without rule 3 the
// controller stays 7. The last note must come through unchanged.
const std::vector<Midi> kProbeRewritten = {
    {10, NoteOn(2, 60, 100)}, {10, NoteOn(3, 60, 100)}, {20, Cc(1, 8, 5)},
    {30, NoteOn(2, 61, 1)}};

// Starts a module without rule texts on its pins, so any rule that acts must come from the file.
// Both pins are set before the first run; the caller has to write the file before that.
std::unique_ptr<Rewriter> FromFile(const RuleFolder& folder, const std::string& name) {
    auto r = std::make_unique<Rewriter>(std::vector<std::string>{}, folder.Config());
    r->rig.Set("Rule Source", "File");
    r->rig.Set("File", name);
    return r;
}

TEST(RewriterSources, TextPinsAndRuleFilesGiveTheSameRules) {
    Rewriter pins({kRule1, kRule2, kRule3});
    // Establishes the result of the text pins first, and stops if it is wrong, since every file
    // below is held to the same output.
    ASSERT_EQ(pins.Play(kProbe), kProbeRewritten);

    const std::string a = kRule1, b = kRule2, c = kRule3;
    // The same three rules under different line ends, with and without a final newline, with blank
    // lines, and behind a UTF-8 byte order mark. The lines "# rules" and "x" are no rules, and
    // they must neither count as one nor end the reading: in that file the third rule stands after
    // the "x".
    const std::pair<const char*, std::string> files[] = {
        {"lf.txt", a + "\n" + b + "\n" + c + "\n"},
        {"crlf.txt", a + "\r\n" + b + "\r\n" + c + "\n"},
        {"no_final_newline.txt", a + "\n" + b + "\n" + c},
        {"blank_third_line.txt", a + "\n" + b + "\n\n" + c + "\n"},
        {"blank_lines_and_comments.txt", "\r\n# rules\n" + a + "\n\n\n" + b + "\nx\n" + c},
        {"bom.txt", "\xEF\xBB\xBF" + a + "\r\n" + b + "\r\n" + c + "\r\n"},
    };
    RuleFolder folder;
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        folder.Write(name, text);
        EXPECT_EQ(FromFile(folder, name)->Play(kProbe), kProbeRewritten);
    }
}

// Each of the ten Rule pins holds a rule of its own: rule n turns
// controller n into controller 20 + n, so a pin that wrote into another's
// entry (or into none) loses a rule.
TEST(RewriterSources, EachRulePinHoldsItsOwnRule) {
    std::vector<std::string> rules;
    std::vector<Midi> in, out;
    // Inputs are controllers 1 to 10 and outputs 21 to 30, so no output can be mistaken for an
    // input that passed unchanged. Controller 6 is among the inputs; with no parameter selected on
    // the channel it counts as an ordinary controller, and a Ctrl rule can match it.
    for (int n = 1; n <= 10; ++n) {
        const std::string from = std::to_string(n), to = std::to_string(20 + n);
        // Min and Max are equal on both sides, so each rule matches a single controller and yields
        // a single one. For n = 3 the text is "1,Ctrl,3,3,*,*,N,*,Ctrl,23,23,*,*", and the value
        // 64 stays as it is.
        rules.push_back("1,Ctrl," + from + "," + from + ",*,*,N,*,Ctrl," + to + "," + to + ",*,*");
        in.push_back({uint32_t(10 * n), Cc(1, n, 64)});
        out.push_back({uint32_t(10 * n), Cc(1, 20 + n, 64)});
    }
    Rewriter r(rules);
    EXPECT_EQ(r.Play(in), out);
}

TEST(RewriterSources, TheHostGivesTheFilePath) {
    RuleFolder folder;
    folder.Write("rules.txt", kRule2);
    auto r = FromFile(folder, "rules.txt");
    // One short run is enough to deliver the pin values set before the start, and with them the
    // request for the path.
    r->RunTo(1);
    const auto requests = r->rig.Requests(HM_PIN_FILE_PATH);
    // Exactly one request, although both Rule Source and File were set. The test has to stop here
    // if there is none, as the next lines read the first entry.
    ASSERT_EQ(requests.size(), 1u);
    // The File pin, counted from 0 in the pin order tested above.
    EXPECT_EQ(requests[0].index, 3);
    EXPECT_EQ(requests[0].value, 300);
}

TEST(RewriterSources, AMissingOrOversizedFileKeepsThePreviousRules) {
    RuleFolder folder;
    // 307200 newlines and then a valid rule. If the module did take rules from this file, read
    // whole or cut short, rules 1 and 2 would be gone and the notes in the last step would leave
    // unchanged.
    folder.Write("huge.txt", std::string(300 * 1024, '\n') + kRule3);
    Rewriter r({kRule1, kRule2, kRule3}, folder.Config());
    // The source is still Text Entry at this point, so a bad file name alone must not disturb the
    // rules from the pins.
    r.rig.Set("File", "missing.txt");
    EXPECT_EQ(r.Play(kProbe), kProbeRewritten);

    // Now the missing file becomes the source. There is nothing to read, and the rules taken from
    // the pins have to stay in force.
    r.rig.Set("Rule Source", "File");
    // Lets the pin change reach the module before the messages at 110 and 120 are played.
    r.RunTo(100);
    const std::vector<Midi> later = {{110, NoteOn(1, 60, 100)}, {120, Cc(1, 7, 5)}};
    const std::vector<Midi> rewritten = {
        {110, NoteOn(2, 60, 100)}, {110, NoteOn(3, 60, 100)}, {120, Cc(1, 8, 5)}};
    // Play returns everything sent since the module started, so the four messages of the first
    // probe are skipped before comparing.
    EXPECT_EQ(After(r.Play(later), kProbeRewritten.size()), rewritten);

    r.rig.Set("File", "huge.txt");
    r.RunTo(200);
    // Counted at run time, after the change of file has been delivered, so that the comparison
    // below covers only what the last two messages produce.
    const size_t before = r.Sent().size();
    const std::vector<Midi> again = {{210, NoteOn(1, 60, 100)}, {220, Cc(1, 7, 5)}};
    const std::vector<Midi> again_rewritten = {
        {210, NoteOn(2, 60, 100)}, {210, NoteOn(3, 60, 100)}, {220, Cc(1, 8, 5)}};
    EXPECT_EQ(After(r.Play(again), before), again_rewritten);
}

// A FIFO or a folder as the rule file is refused like a missing file: opening
// or reading a FIFO nobody writes into would block the host forever, so the
// module runs in a child that a hang would fail.
TEST(RewriterSources, AFifoOrAFolderAsRuleFileKeepsThePreviousRules) {
    RuleFolder folder;
    ASSERT_EQ(mkfifo((folder.path + "/pipe.txt").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((folder.path + "/folder.txt").c_str(), 0755), 0);
    folder.files = {"pipe.txt"};
    for (const char* name : {"folder.txt", "pipe.txt"}) {
        SCOPED_TRACE(name);
        // The lambda's return value becomes the child's exit status. Results are passed back as
        // plain numbers because a failed expectation inside the child would not be recorded in
        // this process.
        const int status = vxtest::ExitStatusWithin(30, [&] {
            Rewriter r({kRule1, kRule2, kRule3}, folder.Config());
            r.rig.Set("File", name);
            // Status 2: the probe already went wrong while the text pins were still the source and
            // only the file name had been set.
            if (r.Play(kProbe) != kProbeRewritten) return 2;
            // From here on the FIFO or folder is the rule source itself, so this is the step at
            // which a module that opened it could hang.
            r.rig.Set("Rule Source", "File");
            r.RunTo(100);
            const std::vector<Midi> later = {{110, NoteOn(1, 60, 100)}, {120, Cc(1, 7, 5)}};
            const std::vector<Midi> rewritten = {
                {110, NoteOn(2, 60, 100)}, {110, NoteOn(3, 60, 100)}, {120, Cc(1, 8, 5)}};
            return After(r.Play(later), kProbeRewritten.size()) == rewritten ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << "-1: blocked or crashed, 1: the rules changed";
    }
    rmdir((folder.path + "/folder.txt").c_str());
}

TEST(RewriterSources, RulePinsChangeNothingInFileModeAndTakeOverInTextMode) {
    RuleFolder folder;
    folder.Write("rules.txt", kRule2 + "\n");
    auto r = FromFile(folder, "rules.txt");
    r->SetRule(1, "1,NoteOn,*,*,*,*,N,*,Discard,*,*,*,*");
    // The note leaves on channel 3 as the file says. Had the Discard text on pin 1 taken effect,
    // nothing would have left.
    EXPECT_EQ(r->Play({{10, NoteOn(1, 60, 100)}}), At(10, {NoteOn(3, 60, 100)}));

    r->SetRule(2, "1,NoteOn,*,*,*,*,N,4,*,*,*,*,*");  // file mode: ignored
    EXPECT_EQ(After(r->Play({{100, NoteOn(1, 60, 100)}}), 1), At(100, {NoteOn(3, 60, 100)}));

    r->rig.Set("Rule Source", "Text Entry");  // now the pins hold: rule 1 discards
    // Runs past the change of source first, so that the notes at 200 and 201 already meet the
    // rules from the pins.
    r->RunTo(150);
    // The texts set during file mode were ignored but not lost: rule 1 now discards the channel 1
    // note before rule 2 could move it to channel 4. The channel 2 note matches neither rule and
    // shows that messages still get through. The two notes sent earlier are skipped.
    EXPECT_EQ(After(r->Play({{200, NoteOn(1, 60, 100)}, {201, NoteOn(2, 1, 1)}}), 2),
              At(201, {NoteOn(2, 1, 1)}));
}

TEST(RewriterSources, ARulePinReReadsItsEntryFromScratch) {
    Rewriter r({"1,NoteOn,*,*,*,*,N,2,*,*,*,*,*"});
    // With pass flag N only the rewritten note leaves, which is the state the next text has to
    // replace.
    EXPECT_EQ(r.Play({{10, NoteOn(1, 60, 100)}}), At(10, {NoteOn(2, 60, 100)}));

    // The new text sets no pass flag: the entry does not keep the old 'N'.
    r.SetRule(1, "1,NoteOn,*,*,*,*,-,2,*,*,*,*,*");
    r.RunTo(100);
    // '-' is neither Y nor N, and an unset flag acts as Y, so the rewritten note is followed by
    // the original. With the old N still in the entry, only the channel 2 note would appear.
    EXPECT_EQ(After(r.Play({{110, NoteOn(1, 60, 100)}}), 1),
              At(110, {NoteOn(2, 60, 100), NoteOn(1, 60, 100)}));

    // A text that is no rule clears the entry.
    r.SetRule(1, "1,NoteOn");
    r.RunTo(200);
    // Three messages are skipped, one from the first step and two from the second. With the entry
    // cleared no rule is left, and the note passes unchanged.
    EXPECT_EQ(After(r.Play({{210, NoteOn(1, 60, 100)}}), 3), At(210, {NoteOn(1, 60, 100)}));
}

TEST(RewriterSources, RulesAfterAnEmptyPinStillApply) {
    // Rule 1 empty, rule 3 set: the engine reads up to the highest rule read.
    Rewriter r({"", "", "1,NoteOn,*,*,*,*,N,5,*,*,*,*,*"});
    // A note that came out unchanged on channel 1 would mean that the engine stopped at the first
    // empty entry instead of going on to the third.
    EXPECT_EQ(r.Play({{10, NoteOn(1, 60, 100)}}), At(10, {NoteOn(5, 60, 100)}));
}

}  // namespace
