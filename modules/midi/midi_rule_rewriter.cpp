// midi_rule_rewriter: rewrites the MIDI messages passing from "MIDI In" to
// "MIDI Out" by a list of rules, read from the ten "Rule" text pins or from
// a rule file, one rule per line. The rules and the message engine live in
// midi_rule.h, midi_rule_file.h and midi_rule_engine.h; this file is the
// module around them: its pins, where the rules come from, and the
// hand-over of messages. The audio side does no audio work and sleeps.

#include <cstdint>

#include "midi_rule.h"
#include "midi_rule_engine.h"
#include "midi_rule_file.h"
#include "vx_sdk2/sleeping_module.h"
#include "vx_sdk2/vx_export.h"

namespace {

constexpr int32_t kRuleCount = 10;

enum Pin : int32_t {
    MIDI_IN,
    MIDI_OUT,
    RULE_SOURCE,
    FILE_NAME,
    RULE_FIRST,
    RULE_LAST = RULE_FIRST + kRuleCount - 1,
    PIN_COUNT
};

enum RuleSource : int16_t { SOURCE_TEXT_ENTRY = 0, SOURCE_FILE = 1 };

struct Variables {
    int16_t rule_source = SOURCE_TEXT_ENTRY;
    // The host's text of "File"; the module uses the full path instead.
    const char* file_name = nullptr;
    const char* rule_text[kRuleCount] = {};
};

// The pins in the order the host sees them; no pin is for the panel, so
// every one has the same index on the audio side.
const vx::PinRow<Variables> kPins[] = {
    {{"MIDI In", DR_IN, DT_MIDI_STREAM}},
    {{"MIDI Out", DR_OUT, DT_MIDI_STREAM}},
    {{"Rule Source", DR_IN, DT_CHOICE, "0", "Text Entry,File"}, &Variables::rule_source},
    {{"File", DR_IN, DT_STRING, "rulefile.txt", "txt", IO_FILE_PIN}, &Variables::file_name},
    {{"Rule 1", DR_IN, DT_STRING, ""}, {&Variables::rule_text, 0}},
    {{"Rule 2", DR_IN, DT_STRING, ""}, {&Variables::rule_text, 1}},
    {{"Rule 3", DR_IN, DT_STRING, ""}, {&Variables::rule_text, 2}},
    {{"Rule 4", DR_IN, DT_STRING, ""}, {&Variables::rule_text, 3}},
    {{"Rule 5", DR_IN, DT_STRING, ""}, {&Variables::rule_text, 4}},
    {{"Rule 6", DR_IN, DT_STRING, ""}, {&Variables::rule_text, 5}},
    {{"Rule 7", DR_IN, DT_STRING, ""}, {&Variables::rule_text, 6}},
    {{"Rule 8", DR_IN, DT_STRING, ""}, {&Variables::rule_text, 7}},
    {{"Rule 9", DR_IN, DT_STRING, ""}, {&Variables::rule_text, 8}},
    {{"Rule 10", DR_IN, DT_STRING, ""}, {&Variables::rule_text, 9}},
};
static_assert(sizeof kPins / sizeof kPins[0] == PIN_COUNT, "one row per pin");

// The buffer the host writes the rule file's full path into.
constexpr int32_t kFilePathSize = 300;

class Module : public vx::PinsFirstModule<Variables>, private midi_rules::MidiSink {
public:
    Module(VXHostCallback host, int32_t host_data)
        : vx::PinsFirstModule<Variables>(host, host_data, kPins) {}
    ~Module() override {}

    // The host's first notifications after open build the rule table: Rule
    // Source from the text pins or the file, File fetches the path.
    void OnPinStatusChange(VXPin* pin) override {
        const int32_t index = pin->GetIndex();
        if (index == RULE_SOURCE) {
            if (m_variables.rule_source == SOURCE_FILE) LoadRuleFile();
            else ReadAllRulePins();
        } else if (index == FILE_NAME) {
            FetchFilePath();
            if (m_variables.rule_source == SOURCE_FILE) LoadRuleFile();
        } else if (index >= RULE_FIRST && index <= RULE_LAST) {
            // In File mode, or before a table exists, a Rule pin changes
            // nothing; otherwise it re-reads its one entry in place.
            if (m_variables.rule_source == SOURCE_TEXT_ENTRY && m_rules.exists)
                m_rules.Read(size_t(index - RULE_FIRST),
                             m_variables.rule_text[index - RULE_FIRST]);
        }
        CallHost(HM_SLEEP);
    }

    void OnMidiMessage(uint32_t time_stamp, int32_t message, int16_t) override {
        m_engine.OnMidiMessage(time_stamp, static_cast<uint32_t>(message));
    }

private:
    // MidiSink
    uint32_t Clock() override { return SampleClock(); }
    void Send(uint32_t word, uint32_t time_stamp) override {
        if (VXPin* out = GetPin(MIDI_OUT)) out->TransmitMidi(time_stamp, static_cast<int32_t>(word));
    }

    // A new table of ten entries from the Rule pins; the highest rule read
    // so far is kept.
    void ReadAllRulePins() {
        m_rules.Rebuild(kRuleCount);
        for (int32_t i = 0; i < kRuleCount; ++i) m_rules.Read(size_t(i), m_variables.rule_text[i]);
    }

    void FetchFilePath() {
        m_file_path[0] = '\0';
        CallHost(HM_PIN_FILE_PATH, FILE_NAME, kFilePathSize, m_file_path);
        // Terminated whatever the host wrote.
        m_file_path[kFilePathSize - 1] = '\0';
    }

    // A file that cannot be read keeps the rules in effect, silently.
    void LoadRuleFile() { midi_rules::LoadRuleFile(m_file_path, m_rules); }

    char m_file_path[kFilePathSize] = {};
    midi_rules::RuleTable m_rules;
    midi_rules::MidiRuleEngine m_engine{m_rules, *this};
};

// The about text is the module's own help on the rule format.
const char kAbout[] =
    "MW_MIDIRemapper v1.2\n"
    "\n"
    "Summary:\n"
    "\tChanges MIDI messages on the fly. Any Note Off, Note On, Polyphonic\n"
    "\tKey Pressure, Control Change, Program Change, Channel Aftertouch or\n"
    "\tPitch Bend message, or RPN or NRPN message sequence, can be changed\n"
    "\tto any other, making substitutions as specified in a set of rules.\n"
    "\n"
    "Quick Notes:\n"
    "\n"
    "Rules can be entered using the 10 pins, or in a text file. Rules in a text file should\n"
    "be entered 1 per line.\n"
    "\n"
    "Basic Rule Format - 13 comma-separated values:\n"
    "\n"
    "<Channel In>,<Status In>,<Data1 Min In>,<Data1 Max In>,<Data2 Min In>,<Data2 Max In>,\n"
    "<Pass Message On Flag>,\n"
    "<Channel Out>,<Status Out>,<Data1 Min Out>,<Data1 Max Out>,<Data2 Min Out>,<Data2 Max Out>\n"
    "\n"
    "Example: 1,PitchB,*,*,65,127,N,*,Ctrl,5,5,0,127\n"
    "\n"
    "This would change positive Pitch Bend messages on Channel 1 into CC05 (Portamento Time) "
    "messages.\n"
    "\n"
    "Channels range from 1 - 16.\n"
    "The following status abbreviations are used: (they are NOT case-sensitive)\n"
    "\tNoteOff\t\tNote Off\n"
    "\tNoteOn\t\tNote On\n"
    "\tKeyAft\t\tPolyphonic Key Pressure\n"
    "\tCtrl\t\tControl Change\n"
    "\tProgChg\t\tProgram Change\n"
    "\tChanAft\t\tChannel Aftertouch\n"
    "\tPitchB\t\tPitch Bend\n"
    "\tRPN\t\tRegistered Parameter Number*\n"
    "\tNRPN\t\tNon-Registered Parameter Number*\n"
    "\n"
    "\t(*Rules that use these codes automatically recognize and/or generate the proper\n"
    "\t  sequences of CC messages, with MSBs and LSBs combined/separated as needed)\n"
    "\n"
    "Data fields range from 0 - 127, except in RPN/NRPNs, where they range from 0 - 16383.\n"
    "Use a 0 in the data2 field for ProgChg and ChanAft messages, which don't use the field.\n"
    "A * in an \"In\" field will match anything; use a * in an \"Out\" field to indicate no "
    "change.\n";

// The interface version is written for every index; the flag words are
// left as the host passed them.
const vx::Identity kIdentity = {"MW_MIDIRemapper", "MW_MIDIRemapper 1.2+", kAbout,
                                VX_SDK_VERSION_2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
