// midi_rule_rewriter on long random streams, through our host: without
// rules a receiving instrument ends in the same state whether it hears the
// module's input or its output; a rule that changes nothing changes nothing;
// a swap applied twice gives the input back; and whatever the rules and the
// words that arrive, every word that leaves is legal MIDI, sent no earlier
// than the clock (checked by the rig on every word).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "midi_receiver.h"
#include "rewriter_rig.h"

namespace {

using midi_test::Cc;
using midi_test::Message;
using midi_test::Midi;
using midi_test::MidiReceiver;
using midi_test::Rewriter;

// A deterministic generator (the same numbers on every machine).
class Random {
public:
    explicit Random(uint32_t seed) : m_state(seed * 2654435761u + 1u) {}
    uint32_t Next() {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    uint32_t m_state;
};

// What a sender that follows MIDI 1.0 puts on the wire: notes and other
// channel messages, ordinary controllers, parameter selections (either half
// first, sometimes only one half), values that start with their MSB after a
// selection (a lone LSB only as a fine adjustment once an MSB went out),
// increments and decrements, and system real-time messages. The channels'
// messages interleave at random, each channel's in its own order; a note off
// ends the stream.
std::vector<Midi> SenderStream(uint32_t seed, int gestures, int channels) {
    Random rnd(seed);
    std::vector<std::vector<uint32_t>> per_channel(channels);
    std::vector<bool> msb_since_select(channels, false);
    // The module does not repeat a value controller identical to the one it
    // sent last for the parameter, which a receiver that resets the LSB with
    // every MSB can tell; so this sender never repeats one.
    std::vector<int> last_msb(channels, -1), last_lsb(channels, -1);
    auto fresh = [&](int& last) {
        int v = rnd.Below(128);
        if (v == last) v = (v + 1) % 128;
        return last = v;
    };
    std::vector<uint32_t> system;
    for (int g = 0; g < gestures; ++g) {
        const int ch = rnd.Below(channels);
        std::vector<uint32_t>& out = per_channel[ch];
        const int c = ch + 1;
        auto select = [&] {
            const bool registered = rnd.Chance(50);
            const uint32_t msb = Cc(c, registered ? 101 : 99, rnd.Below(3));
            const uint32_t lsb = Cc(c, registered ? 100 : 98, rnd.Below(4));
            const int shape = rnd.Below(10);
            if (shape < 6) out.insert(out.end(), {msb, lsb});
            else if (shape < 8) out.insert(out.end(), {lsb, msb});
            else out.push_back(rnd.Chance(50) ? msb : lsb);
            msb_since_select[ch] = false;
        };
        auto value = [&] {
            out.push_back(Cc(c, 6, fresh(last_msb[ch])));
            if (rnd.Chance(60)) out.push_back(Cc(c, 38, fresh(last_lsb[ch])));
            msb_since_select[ch] = true;
        };
        switch (rnd.Below(9)) {
        case 0: {
            static const uint32_t kStatus[] = {0x80, 0x90, 0xA0, 0xC0, 0xD0, 0xE0};
            out.push_back(Message(kStatus[rnd.Below(6)], c, rnd.Below(128), rnd.Below(128)));
            break;
        }
        case 1: {
            static const int kControllers[] = {1, 7, 10, 64, 74, 0, 32};
            out.push_back(Cc(c, kControllers[rnd.Below(7)], rnd.Below(128)));
            break;
        }
        case 2:
        case 3:
            select();
            value();
            break;
        case 4: select(); break;
        case 5: value(); break;
        case 6:
            if (msb_since_select[ch]) out.push_back(Cc(c, 38, fresh(last_lsb[ch])));
            else value();
            break;
        case 7:
            if (rnd.Chance(50)) select();
            out.push_back(Cc(c, rnd.Chance(50) ? 96 : 97, rnd.Below(3)));
            // An increment leaves the value's halves to be sent again.
            msb_since_select[ch] = false;
            break;
        default: out.push_back(rnd.Chance(50) ? 0xF8 : 0xFE); break;
        }
    }
    std::vector<size_t> next(channels, 0);
    std::vector<Midi> stream;
    uint32_t clock = 1;
    int current = 0;  // the channel sending now
    for (;;) {
        std::vector<int> open;
        for (int ch = 0; ch < channels; ++ch)
            if (next[ch] < per_channel[ch].size()) open.push_back(ch);
        if (open.empty()) break;
        // Mostly one channel at a time, sometimes switching mid-gesture.
        if (next[current] >= per_channel[current].size() || rnd.Chance(15))
            current = open[rnd.Below(int(open.size()))];
        const int ch = current;
        stream.push_back({clock, per_channel[ch][next[ch]++]});
        clock += uint32_t(rnd.Below(3));
    }
    // Time alone never releases held controllers; a last message does.
    stream.push_back({clock, Message(0x80, 1, 0, 0)});
    return stream;
}

MidiReceiver Hear(const std::vector<Midi>& stream) {
    MidiReceiver r;
    for (const Midi& m : stream) r.Receive(m.word);
    return r;
}

TEST(RewriterStreams, WithoutRulesAReceiverEndsInTheSameState) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<Midi> in = SenderStream(seed, 300, seed % 4 + 1);
        Rewriter r;
        const std::vector<Midi> out = r.Play(in);
        const MidiReceiver heard_in = Hear(in), heard_out = Hear(out);
        EXPECT_TRUE(heard_in == heard_out) << "input:\n"
                                           << heard_in.Describe() << "output:\n"
                                           << heard_out.Describe();
    }
}

TEST(RewriterStreams, AnIdentityRuleBehavesExactlyLikeNoRules) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<Midi> in = SenderStream(seed, 300, 2);
        Rewriter none;
        Rewriter identity({"*,*,*,*,*,*,N,*,*,*,*,*,*"});
        EXPECT_EQ(identity.Play(in), none.Play(in));
    }
}

TEST(RewriterStreams, ASwapAppliedTwiceGivesTheInputBack) {
    vxhost::Host host(vxtest::RigConfig());
    const std::string swap = "*,*,*,*,*,*,N,*,*,*,*,*,*,<,>";
    for (const char* name : {"a", "b"}) {
        host.AddInstance(vxtest::ModulePath(midi_test::kDeliverable), name);
        host.SetPinValue(name, "Rule 1", swap);
    }
    host.Connect("a.MIDI Out", "b.MIDI In");

    // Messages with two data bytes that are no controllers (a swapped
    // controller number would be another controller).
    Random rnd(7);
    std::vector<Midi> in;
    static const uint32_t kStatus[] = {0x80, 0x90, 0xA0, 0xE0};
    for (uint32_t clock = 1; clock < 2000; clock += uint32_t(rnd.Below(3))) {
        const uint32_t word =
            Message(kStatus[rnd.Below(4)], rnd.Below(16) + 1, rnd.Below(128), rnd.Below(128));
        in.push_back({clock, word});
        host.SendMidi("a", "MIDI In", clock, int32_t(word));
    }
    host.Run(2100);

    std::vector<Midi> out, middle;
    const int32_t b = host.GetInstance("b").Id(), a = host.GetInstance("a").Id();
    for (const auto& e : host.GetTranscript().Requests(b, HM_SEND_MIDI))
        out.push_back({uint32_t(e.ptr), uint32_t(e.value)});
    for (const auto& e : host.GetTranscript().Requests(a, HM_SEND_MIDI))
        middle.push_back({uint32_t(e.ptr), uint32_t(e.value)});
    EXPECT_EQ(out, in);
    ASSERT_EQ(middle.size(), in.size());
    EXPECT_NE(middle, in) << "the first swap changed something";
}

// Rule texts from pools of fields, sound and unsound alike.
std::string RandomRule(Random& rnd) {
    static const char* const kChannels[] = {"*", "1", "2", "16", "129", "0", "17"};
    static const char* const kStatus[] = {"NoteOff", "NoteOn", "KeyAft", "Ctrl", "ProgChg",
                                          "ChanAft", "PitchB", "RPN",    "NRPN", "*",
                                          "Discard", "nope"};
    static const char* const kBounds[] = {"*",   "0",   "1",     "6",      "38",
                                          "64",  "99",  "127",   "128",    "16383",
                                          "-5",  "20000", "99999999999"};
    static const char* const kPass[] = {"Y", "N", "n", "x"};
    static const char* const kTail[] = {"", ",<", ",>", ",<,>", ",>,<", ",x"};
    auto pick = [&](const char* const* pool, int n) { return std::string(pool[rnd.Below(n)]); };
    std::string rule = pick(kChannels, 7) + "," + pick(kStatus, 12);
    for (int i = 0; i < 4; ++i) rule += "," + pick(kBounds, 13);
    rule += "," + pick(kPass, 4) + "," + pick(kChannels, 7) + "," + pick(kStatus, 12);
    for (int i = 0; i < 4; ++i) rule += "," + pick(kBounds, 13);
    return rule + pick(kTail, 6);
}

TEST(RewriterStreams, EveryWordThatLeavesIsLegalWhateverTheRulesAndTheInput) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random rnd(seed);
        std::vector<std::string> rules;
        for (int i = rnd.Below(10) + 1; i > 0; --i) rules.push_back(RandomRule(rnd));
        std::vector<Midi> in = SenderStream(seed, 200, 3);
        // Words no sender should send: data bytes with bit 7, bits 24-31,
        // data bytes where a status belongs.
        for (Midi& m : in)
            if (rnd.Chance(10)) m.word = rnd.Next() | (rnd.Next() << 24);
        Rewriter r(rules);
        const size_t sent = r.Play(in).size();  // Sent() checks every word
        EXPECT_GT(sent, 0u);
    }
}

}  // namespace
