// The working half of midi_rule_rewriter: what happens to each MIDI message
// that arrives. System messages pass at once. Channel messages are tried
// against the rule table in order; a matching rule sends a rewritten
// message and stops the search (pass 'N') or lets it go on; what no rule
// stops goes out unchanged. Controller runs that form registered and
// non-registered parameter sequences (parameter number on 101/100 or 99/98,
// value on 6 and 38, increment and decrement on 96 and 97) are first
// gathered into one message with a 14-bit parameter number and value, so
// that rules see whole parameter changes; such messages leave again as the
// controller sequence MIDI defines, leaving out each controller identical to
// the one of its kind sent last for the sequence (so a value controller that
// repeats its predecessor is not sent again, even where a receiver that
// resets the value LSB with every MSB would have needed it). Free of any
// framework type: the module hands in the clock and takes what is sent.
#pragma once

#include <cstdint>

#include "midi_rule.h"

namespace midi_rules {

// One message as the engine handles it.
struct MidiEvent {
    int32_t status;   // 0x80-0xE0, or a sequence code 300-305
    int32_t channel;  // 0-15
    int32_t data1;    // for a sequence code: the 14-bit parameter number
    int32_t data2;    // for a sequence code: the 14-bit value, or the step
    uint32_t time_stamp;
};

// Where the engine's messages go.
class MidiSink {
public:
    virtual ~MidiSink() = default;
    // The current sample clock.
    virtual uint32_t Clock() = 0;
    // A legal MIDI word (status byte in bits 0-7, data bytes in bits 8-15
    // and 16-23, bits 24-31 zero) at time_stamp, never earlier than Clock().
    virtual void Send(uint32_t word, uint32_t time_stamp) = 0;
};

// Packs a message whose status is a channel status: channel 0-15 and data
// values clamped to 0-127, so nothing spills into a neighbouring byte.
uint32_t PackMessage(const MidiEvent& m);

// The value a rule writes from source value s with In bounds (a, b) and Out
// bounds (c, d), any of which may be ANY_VALUE.
int32_t ScaleValue(int32_t s, int32_t a, int32_t b, int32_t c, int32_t d);

class MidiRuleEngine {
public:
    // The engine reads rules at every message; both outlive it.
    MidiRuleEngine(const RuleTable& rules, MidiSink& sink) : m_rules(rules), m_sink(sink) {}

    // A packed word from "MIDI In" at its time stamp.
    void OnMidiMessage(uint32_t time_stamp, uint32_t word);

    // Room in the held-message queue: a complete sequence holds at most
    // three controllers.
    static constexpr int32_t kHeldCapacity = 5;

private:
    void ApplyRules(const MidiEvent& m, bool from_sequence);
    bool MatchRule(const MidiRule& r, const MidiEvent& m, bool from_sequence) const;
    MidiEvent RewriteMessage(const MidiEvent& m, const MidiRule& r) const;
    void SendMessage(const MidiEvent& out);
    void AssembleSequence(const MidiEvent& m);
    void SelectParameter(const MidiEvent& m);
    void DataEntry(const MidiEvent& m);
    void Step(const MidiEvent& m);
    void Hold(const MidiEvent& m);
    void FlushAssembled();
    void FlushHeld();
    void PassRaw(const MidiEvent& m);
    void ResetSequence();
    void ResetDataEntry();
    void EmitSequence(const MidiEvent& s);
    // Runs c through the rules unless it equals the controller sent last of
    // its kind (sent); then remembers it there.
    void EmitChanged(const MidiEvent& c, MidiEvent& sent);
    uint32_t NotEarlierThanClock(uint32_t time_stamp);

    const RuleTable& m_rules;
    MidiSink& m_sink;

    // Sequence assembly.
    int32_t m_seq_state = 0;  // 0, or the family (NRPN, RPN) being selected
    int32_t m_seq_status = 0;
    int32_t m_seq_channel = kNoChannel;
    int32_t m_param_msb = 0, m_param_lsb = 0;
    int32_t m_data_msb = 0, m_data_lsb = 0;
    bool m_have_param_msb = false, m_have_param_lsb = false, m_param_complete = false;
    bool m_have_data_msb = false, m_have_data_lsb = false, m_data_pending = false;
    MidiEvent m_held[kHeldCapacity] = {};
    int32_t m_held_count = 0;
    int32_t m_last_controller = 0;
    MidiEvent m_sent_param_msb = {}, m_sent_param_lsb = {};
    MidiEvent m_sent_data_msb = {}, m_sent_data_lsb = {};

    static constexpr int32_t kNoChannel = -2;
};

}  // namespace midi_rules
