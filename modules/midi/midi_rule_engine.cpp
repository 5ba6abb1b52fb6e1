/*
 * Turns each incoming packed word into zero or more outgoing ones: OnMidiMessage unpacks it, and
 * ApplyRules walks the table and sends the versions that RewriteMessage builds. Parameter
 * controllers take a detour: AssembleSequence and its helpers hold them in m_held until the
 * parameter change is complete or interrupted, and FlushAssembled hands a complete one to
 * ApplyRules as a single event. EmitSequence splits such an event into controllers again, which go
 * through ApplyRules a second time with from_sequence set. The helpers share the held queue, the
 * selection and the m_sent_ copies, so anything held must be flushed before those are reset or
 * overwritten.
 */
#include "midi_rule_engine.h"

#include "vx_sdk2/float_to_int.h"

namespace midi_rules {

namespace {

// Controllers of the parameter sequences.
enum Controller : int32_t {
    CC_DATA_MSB = 6,
    CC_DATA_LSB = 38,
    CC_INCREMENT = 96,
    CC_DECREMENT = 97,
    CC_NRPN_LSB = 98,
    CC_NRPN_MSB = 99,
    CC_RPN_LSB = 100,
    CC_RPN_MSB = 101,
};

constexpr int32_t kMax7Bit = 127;
constexpr int32_t kMax14Bit = 16383;
// The In bounds "*" stand for 0 and 127 when a value is scaled, also for
// sequence messages, whose values run to 16383.
constexpr int32_t kAnyLow = 0;
constexpr int32_t kAnyHigh = 127;

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : value > high ? high : value;
}

bool IsParameterController(int32_t cc) { return cc >= CC_NRPN_LSB && cc <= CC_RPN_MSB; }
bool IsParameterMsb(int32_t cc) { return cc == CC_NRPN_MSB || cc == CC_RPN_MSB; }
// Expects one of the four parameter controllers; any other number would count as NRPN.
int32_t Family(int32_t cc) { return cc == CC_RPN_MSB || cc == CC_RPN_LSB ? RPN : NRPN; }
// The other half of the same parameter number. The default stands for 100, so a caller must pass a
// parameter controller.
int32_t Partner(int32_t cc) {
    switch (cc) {
    case CC_NRPN_MSB: return CC_NRPN_LSB;
    case CC_NRPN_LSB: return CC_NRPN_MSB;
    case CC_RPN_MSB: return CC_RPN_LSB;
    default: return CC_RPN_MSB;
    }
}

bool IsSequenceController(const MidiEvent& m) {
    if (m.status != STATUS_CONTROL) return false;
    const int32_t cc = m.data1;
    // The range takes in both steps and the four parameter controllers, and relies on 96 to 101
    // being adjacent.
    return cc == CC_DATA_MSB || cc == CC_DATA_LSB || (cc >= CC_INCREMENT && cc <= CC_RPN_MSB);
}

// Controller messages are compared without their time stamps.
bool SameMessage(const MidiEvent& a, const MidiEvent& b) {
    return a.status == b.status && a.channel == b.channel && a.data1 == b.data1 &&
           a.data2 == b.data2;
}

MidiEvent Controller(int32_t channel, int32_t cc, int32_t value, uint32_t time_stamp) {
    return MidiEvent{STATUS_CONTROL, channel, cc, value, time_stamp};
}

}  // namespace

// Control on channel 0 with data 7 and 100 gives 0xB0 + 0x700 + 0x640000 = 0x6407B0. Sequence
// codes do not fit a status byte, so ApplyRules routes them to EmitSequence instead.
uint32_t PackMessage(const MidiEvent& m) {
    const uint32_t status = static_cast<uint32_t>(m.status) & 0xF0u;
    const uint32_t channel = static_cast<uint32_t>(Clamp(m.channel, 0, 15));
    const uint32_t data1 = static_cast<uint32_t>(Clamp(m.data1, 0, kMax7Bit));
    const uint32_t data2 = static_cast<uint32_t>(Clamp(m.data2, 0, kMax7Bit));
    return status + channel + (data1 << 8) + (data2 << 16);
}

// A linear map from the In range to the Out range. With In 65 to 127 and Out 0 to 127, a source of
// 96 gives 31 / 62 * 127 + 0.5 = 64. The result is not clamped here; PackMessage and EmitSequence
// do that.
int32_t ScaleValue(int32_t s, int32_t a, int32_t b, int32_t c, int32_t d) {
    // One "*" among the Out bounds is enough to keep the source value, whatever the other bound
    // says.
    if (c == ANY_VALUE || d == ANY_VALUE) return s;
    if (c == d) return c;
    const double lo = a == ANY_VALUE ? kAnyLow : a;
    const double hi = b == ANY_VALUE ? kAnyHigh : b;
    // An In range of a single value would divide by zero below.
    if (lo == hi) return c;
    // In double, and the whole sum truncated toward zero (saturated): the
    // Out range may run downwards, and the + 0.5 rounds the scaled value.
    const double scaled = (s - lo) / (hi - lo) * (double(d) - double(c)) + 0.5;
    // Adding c before truncating matters for falling ranges: In 0 to 127 onto Out 127 to 0 with
    // source 127 gives 127 - 126.5 = 0.5, so 0. Truncating -126.5 by itself would end at 1.
    return vx::TruncateToInt32(c + scaled);
}

void MidiRuleEngine::OnMidiMessage(uint32_t time_stamp, uint32_t word) {
    const uint32_t status_byte = word & 0xFFu;
    if (status_byte >= 0xF0u) {
        // System messages pass at once; held controllers stay held. Only the
        // three bytes of a message leave, data bytes with 7 bits.
        m_sink.Send(word & 0x7F7FFFu, NotEarlierThanClock(time_stamp));
        return;
    }
    // A first byte below 0x80 is a data byte, not a message.
    if (status_byte < 0x80u) return;

    const MidiEvent m{static_cast<int32_t>(status_byte & 0xF0u),
                      static_cast<int32_t>(status_byte & 0x0Fu),
                      static_cast<int32_t>((word >> 8) & 0xFFu),
                      static_cast<int32_t>((word >> 16) & 0xFFu), time_stamp};
    // While controllers are held, every channel message goes through the assembler, so that what
    // is held leaves before it. With nothing held, a note or other plain message bypasses the
    // assembler and leaves the current selection intact.
    if (m_held_count > 0 || IsSequenceController(m)) AssembleSequence(m);
    else ApplyRules(m, false);
}

// Each rule is tried against the original m, not against the output of an earlier rule, so several
// rules can each send their own version. The recursion through EmitSequence ends after one level:
// its controllers carry from_sequence, and MatchRule then refuses rules that would produce another
// sequence.
void MidiRuleEngine::ApplyRules(const MidiEvent& m, bool from_sequence) {
    const size_t count = m_rules.ActiveCount();
    for (size_t i = 0; i < count; ++i) {
        const MidiRule& rule = m_rules.entries[i];
        if (!MatchRule(rule, m, from_sequence)) continue;
        // Discard ends the search whatever the pass flag says; versions sent by earlier rules have
        // already gone out.
        if (rule.status_out == STATUS_DISCARD) return;
        const MidiEvent out = RewriteMessage(m, rule);
        if (IsSequenceCode(out.status)) EmitSequence(out);
        else SendMessage(out);
        // A flag that was never set is 0 and continues like 'Y', so the original still goes out
        // after the loop unless a later rule stops it.
        if (rule.pass_on == 'N') return;
    }
    if (IsSequenceCode(m.status)) EmitSequence(m);
    else SendMessage(m);
}

bool MidiRuleEngine::MatchRule(const MidiRule& r, const MidiEvent& m, bool from_sequence) const {
    // An NRPN or RPN rule also selects the increments and decrements of its
    // family.
    const bool status =
        m.status == r.status_in || r.status_in == ANY_VALUE ||
        (r.status_in == NRPN && (m.status == NRPN_INCREMENT || m.status == NRPN_DECREMENT)) ||
        (r.status_in == RPN && (m.status == RPN_INCREMENT || m.status == RPN_DECREMENT));
    if (!status) return false;
    if (r.channel_in != ANY_VALUE && m.channel != r.channel_in) return false;
    // Each bound is checked by itself, so "*" may open one end of a range, and a minimum above the
    // maximum matches nothing. For sequence events these compare 14-bit numbers.
    if (r.data1_min_in != ANY_VALUE && m.data1 < r.data1_min_in) return false;
    if (r.data1_max_in != ANY_VALUE && m.data1 > r.data1_max_in) return false;
    if (r.data2_min_in != ANY_VALUE && m.data2 < r.data2_min_in) return false;
    if (r.data2_max_in != ANY_VALUE && m.data2 > r.data2_max_in) return false;
    // Rules that produce sequences never act on the controllers of a
    // sequence being sent.
    return !from_sequence || r.status_out < NRPN;
}

MidiEvent MidiRuleEngine::RewriteMessage(const MidiEvent& m, const MidiRule& r) const {
    MidiEvent out = m;
    if (r.status_out != ANY_VALUE) out.status = r.status_out;
    if (r.channel_out != ANY_VALUE) out.channel = r.channel_out;
    // '<' carries the second data value into the first, '>' the first into
    // the second; both together swap them.
    const bool second_into_first = r.modifier1 == '<' || r.modifier2 == '<';
    const bool first_into_second = r.modifier1 == '>' || r.modifier2 == '>';
    // Both data values are scaled from m, not from out, which is what lets the two modifiers
    // together swap them. The In bounds travel with the source value, the Out bounds belong to the
    // destination.
    out.data1 = second_into_first
                    ? ScaleValue(m.data2, r.data2_min_in, r.data2_max_in, r.data1_min_out,
                                 r.data1_max_out)
                    : ScaleValue(m.data1, r.data1_min_in, r.data1_max_in, r.data1_min_out,
                                 r.data1_max_out);
    out.data2 = first_into_second
                    ? ScaleValue(m.data1, r.data1_min_in, r.data1_max_in, r.data2_min_out,
                                 r.data2_max_out)
                    : ScaleValue(m.data2, r.data2_min_in, r.data2_max_in, r.data2_min_out,
                                 r.data2_max_out);
    return out;
}

void MidiRuleEngine::SendMessage(const MidiEvent& out) {
    m_sink.Send(PackMessage(out), NotEarlierThanClock(out.time_stamp));
}

uint32_t MidiRuleEngine::NotEarlierThanClock(uint32_t time_stamp) {
    const uint32_t clock = m_sink.Clock();
    return time_stamp < clock ? clock : time_stamp;
}

// Entered for sequence controllers, and for any channel message while something is held. It deals
// with interruptions and the first parameter controller, then leaves the rest to SelectParameter,
// DataEntry and Step.
void MidiRuleEngine::AssembleSequence(const MidiEvent& m) {
    const bool foreign_channel = m_seq_channel != kNoChannel && m_seq_channel != m.channel;
    if (!IsSequenceController(m) || foreign_channel) {
        // Releases what is held; a sequence sent already is not sent again.
        if (m_held_count > 0) {
            if (m_data_pending) FlushAssembled();
            else FlushHeld();
        }
        // Must follow the flush, since it empties the queue and zeroes the values FlushAssembled
        // reads. m_last_controller is not part of the reset and is cleared separately.
        ResetSequence();
        m_last_controller = 0;
        ApplyRules(m, false);
        return;
    }
    const int32_t cc = m.data1;
    if (m_seq_state == 0) {
        if (IsParameterController(cc)) {
            m_seq_status = m_seq_state = Family(cc);
            if (IsParameterMsb(cc)) {
                m_have_param_msb = true;
                m_param_msb = m.data2;
            } else {
                m_have_param_lsb = true;
                m_param_lsb = m.data2;
            }
            Hold(m);
            m_seq_channel = m.channel;
        } else {
            // A value without a selected parameter is an ordinary controller.
            ApplyRules(m, false);
        }
        m_last_controller = cc;
        return;
    }
    if (IsParameterController(cc)) SelectParameter(m);
    else if (cc == CC_DATA_MSB || cc == CC_DATA_LSB) DataEntry(m);
    else Step(m);
}

// Takes a parameter half while a family is already selected. For 99 then 98, the second finds its
// partner as the last controller and completes the number.
void MidiRuleEngine::SelectParameter(const MidiEvent& m) {
    const int32_t cc = m.data1;
    const int32_t family = Family(cc);
    const bool msb = IsParameterMsb(cc);
    if (m_held_count > 0) {
        // A pending value belongs to the old parameter, so it must leave before either half is
        // overwritten. Without a value, a change of family or a repeated half releases the held
        // controllers as they are.
        if (m_data_pending) FlushAssembled();
        else if (m_seq_state != family || m_last_controller == cc) FlushHeld();
    }
    if (m_last_controller == Partner(cc)) {
        m_param_complete = true;
    } else if (m_last_controller == cc) {
        if (msb ? m_have_param_lsb : m_have_param_msb) m_param_complete = true;
    } else {
        // Within the same family the other half and m_param_complete survive, so one controller
        // can move the selection: after 99=1 and 98=2 with a value, 98=3 alone selects 1 * 128 + 3
        // = 131.
        if (m_seq_state == family) ResetDataEntry();
        else ResetSequence();
        (msb ? m_have_param_msb : m_have_param_lsb) = true;
    }
    (msb ? m_param_msb : m_param_lsb) = m.data2;

    // Set after the branches above, because ResetSequence clears the channel, the state and the
    // queue.
    m_seq_channel = m.channel;
    Hold(m);
    m_seq_status = m_seq_state = family;
    m_have_data_msb = m_have_data_lsb = m_data_pending = false;
    m_last_controller = cc;
}

// The first value half after a complete selection is held, waiting for its partner; the partner
// completes the value and sends it. After that each half is sent at once, combined with the last
// known other half. A lone half stays held until another channel message arrives.
void MidiRuleEngine::DataEntry(const MidiEvent& m) {
    // Written for controller 6 (value MSB); 38 (value LSB) is its mirror.
    const int32_t cc = m.data1;
    const bool msb = cc == CC_DATA_MSB;
    const int32_t other_cc = msb ? CC_DATA_LSB : CC_DATA_MSB;
    int32_t& value = msb ? m_data_msb : m_data_lsb;
    int32_t& other_value = msb ? m_data_lsb : m_data_msb;
    bool& have = msb ? m_have_data_msb : m_have_data_lsb;
    const bool have_other = msb ? m_have_data_lsb : m_have_data_msb;

    // A half not received since the selection or the last step counts as 0, not as a leftover.
    if (!have_other) other_value = 0;
    if (m_data_pending) {
        // The same half twice means the partner is not coming: the earlier value goes out first,
        // and the new one takes its place in the queue.
        if (m_held_count > 0 && m_last_controller == cc) {
            FlushAssembled();
            value = m.data2;
            Hold(m);
        } else if (m_last_controller == other_cc || have_other) {
            value = m.data2;
            FlushAssembled();
        } else {
            value = m.data2;
            Hold(m);
        }
    } else if (m_param_complete) {
        m_data_pending = true;
        value = m.data2;
        Hold(m);
    } else {
        PassRaw(m);
    }
    have = true;
    m_last_controller = cc;
}

// With a complete selection, an increment or decrement becomes an assembled event; otherwise it
// passes as an ordinary controller, after any held half.
void MidiRuleEngine::Step(const MidiEvent& m) {
    const int32_t cc = m.data1;
    if (m_held_count > 0) {
        if (m_data_pending) FlushAssembled();
        else if (!m_param_complete) FlushHeld();
    }
    // Comes after the flush, which still needs the old value. It also forgets the value
    // controllers sent last, so a value equal to the one before the step is sent again.
    ResetDataEntry();
    if (m_param_complete) {
        // Relies on the enum order, base, increment, decrement: RPN 303 + 2 = 305. FlushAssembled
        // returns the status to the base, so the next step counts from there again.
        m_seq_status += cc == CC_INCREMENT ? 1 : 2;
        m_data_msb = 0;
        // The step amount goes in the low half, so the assembled data2 equals it.
        m_data_lsb = m.data2;
        FlushAssembled();
    } else {
        ApplyRules(m, false);
    }
    m_last_controller = cc;
}

void MidiRuleEngine::Hold(const MidiEvent& m) {
    // A run of parameter controllers without values (99, 98, 99, 98, ...)
    // could fill the queue: what is held then goes out first, in order, as
    // the ordinary controllers it is.
    if (m_held_count == kHeldCapacity) FlushHeld();
    m_held[m_held_count++] = m;
}

void MidiRuleEngine::FlushAssembled() {
    // With 99=1, 98=8, 6=64 and 38=0 this gives parameter 136 and value 8192.
    const MidiEvent assembled{m_seq_status, m_seq_channel, m_param_msb * 128 + m_param_lsb,
                              m_data_msb * 128 + m_data_lsb, m_sink.Clock()};
    ApplyRules(assembled, false);
    // The held controllers are replaced by the assembled message.
    m_held_count = 0;
    // The selection, flags and values stay, so a following value controller
    // continues the same parameter.
    if (m_seq_status == NRPN_INCREMENT || m_seq_status == NRPN_DECREMENT) m_seq_status = NRPN;
    if (m_seq_status == RPN_INCREMENT || m_seq_status == RPN_DECREMENT) m_seq_status = RPN;
}

void MidiRuleEngine::FlushHeld() {
    const uint32_t clock = m_sink.Clock();
    const int32_t count = m_held_count;
    m_held_count = 0;
    // Held parameter controllers that leave as they are select a parameter
    // at the receiver: the next sequence must send its number again.
    if (count > 0) m_sent_param_msb = m_sent_param_lsb = MidiEvent{};
    for (int32_t i = 0; i < count; ++i) {
        MidiEvent held = m_held[i];
        held.time_stamp = clock;
        ApplyRules(held, false);
    }
}

// For a value that arrives with just half a parameter number: the held half goes first to keep the
// order, then the selection is dropped.
void MidiRuleEngine::PassRaw(const MidiEvent& m) {
    FlushHeld();
    ResetSequence();
    ApplyRules(m, false);
}

// Discards what is held without sending it, so callers flush first. The empty m_sent_ events have
// status 0 and equal no controller, which makes the next sequence go out in full.
void MidiRuleEngine::ResetSequence() {
    m_have_param_msb = m_have_param_lsb = m_param_complete = false;
    m_have_data_msb = m_have_data_lsb = m_data_pending = false;
    m_seq_status = m_seq_state = 0;
    m_held_count = 0;
    m_param_msb = m_param_lsb = m_data_msb = m_data_lsb = 0;
    m_seq_channel = kNoChannel;
    m_sent_param_msb = m_sent_param_lsb = m_sent_data_msb = m_sent_data_lsb = MidiEvent{};
}

void MidiRuleEngine::ResetDataEntry() {
    m_have_data_msb = m_have_data_lsb = m_data_pending = false;
    m_data_msb = m_data_lsb = 0;
    m_sent_data_msb = m_sent_data_lsb = MidiEvent{};
}

void MidiRuleEngine::EmitSequence(const MidiEvent& s) {
    const uint32_t t = NotEarlierThanClock(s.time_stamp);
    const bool registered = s.status >= RPN;
    // A rewritten parameter number or value may lie outside 14 bits.
    const int32_t parameter = Clamp(s.data1, 0, kMax14Bit);
    const MidiEvent p1 =
        Controller(s.channel, registered ? CC_RPN_MSB : CC_NRPN_MSB, parameter / 128, t);
    const MidiEvent p2 =
        Controller(s.channel, registered ? CC_RPN_LSB : CC_NRPN_LSB, parameter % 128, t);
    // A change in either half, or in the channel, sends both. What is remembered is the controller
    // as built here, before rules rewrite or discard it.
    if (!SameMessage(p1, m_sent_param_msb) || !SameMessage(p2, m_sent_param_lsb)) {
        m_sent_param_msb = p1;
        m_sent_param_lsb = p2;
        ApplyRules(p1, true);
        ApplyRules(p2, true);
    }
    switch (s.status) {
    case NRPN:
    case RPN: {
        const int32_t value = Clamp(s.data2, 0, kMax14Bit);
        // Value 8192 splits into 64 and 0; if 8193 follows, the MSB is unchanged and just
        // controller 38 with 1 is passed on.
        EmitChanged(Controller(s.channel, CC_DATA_MSB, value / 128, t), m_sent_data_msb);
        EmitChanged(Controller(s.channel, CC_DATA_LSB, value % 128, t), m_sent_data_lsb);
        break;
    }
    case NRPN_INCREMENT:
    case RPN_INCREMENT:
        // Steps are not compared with the last one sent, because two equal steps are two separate
        // moves.
        ApplyRules(Controller(s.channel, CC_INCREMENT, Clamp(s.data2, 0, kMax7Bit), t), true);
        break;
    default:  // the decrements
        ApplyRules(Controller(s.channel, CC_DECREMENT, Clamp(s.data2, 0, kMax7Bit), t), true);
        break;
    }
}

void MidiRuleEngine::EmitChanged(const MidiEvent& c, MidiEvent& sent) {
    if (SameMessage(c, sent)) return;
    sent = c;
    ApplyRules(c, true);
}

}  // namespace midi_rules
