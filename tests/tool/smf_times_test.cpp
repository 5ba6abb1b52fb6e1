// The MIDI file reader's sample times (smf_reader.h) against an exact
// reference, over files whose tick sums, tempos and rates put the times far
// beyond what 64 bits hold: the reader's wide path. A message's sample is
// the integer nearest to S * rate / D (S: the sum of ticks times
// microseconds per quarter note over the tempo map; D: ticks per quarter
// note times 10^6), a time exactly half-way between two samples going to the
// even one. The reference computes that fraction with an integer of its own
// (16-bit limbs, schoolbook arithmetic) and decides the rounding from the
// remainder: no step of it is the reader's.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "smf_reader.h"
#include "smf_writer.h"

namespace {

using vxtool::smf::Message;
using vxtool::smf::Reader;

// An unsigned integer of any size, in 16-bit limbs, least significant first.
class Exact {
public:
    explicit Exact(uint64_t v = 0) {
        for (; v != 0; v >>= 16) m_limbs.push_back(static_cast<uint32_t>(v & 0xFFFF));
    }
    // this * m, m below 2^32.
    Exact Times(uint64_t m) const {
        Exact r;
        uint64_t carry = 0;
        for (uint32_t limb : m_limbs) {
            const uint64_t p = limb * m + carry;  // below 2^48 + 2^32
            r.m_limbs.push_back(static_cast<uint32_t>(p & 0xFFFF));
            carry = p >> 16;
        }
        for (; carry != 0; carry >>= 16) r.m_limbs.push_back(static_cast<uint32_t>(carry & 0xFFFF));
        return r;
    }
    Exact Plus(const Exact& b) const {
        Exact r;
        uint32_t carry = 0;
        for (size_t i = 0; i < m_limbs.size() || i < b.m_limbs.size() || carry != 0; ++i) {
            const uint32_t s = Limb(i) + b.Limb(i) + carry;
            r.m_limbs.push_back(s & 0xFFFF);
            carry = s >> 16;
        }
        return r;
    }
    // floor(this / d) and the remainder, d below 2^47.
    Exact Over(uint64_t d, uint64_t& rest) const {
        Exact q;
        q.m_limbs.resize(m_limbs.size());
        uint64_t r = 0;
        for (size_t i = m_limbs.size(); i-- > 0;) {
            const uint64_t part = r << 16 | m_limbs[i];
            q.m_limbs[i] = static_cast<uint32_t>(part / d);
            r = part % d;
        }
        rest = r;
        return q;
    }
    // The number of bits it takes (0 for zero).
    int Bits() const {
        for (size_t i = m_limbs.size(); i-- > 0;)
            for (int b = 15; b >= 0; --b)
                if ((m_limbs[i] >> b & 1) != 0) return static_cast<int>(i) * 16 + b + 1;
        return 0;
    }
    // The low 64 bits.
    uint64_t Low64() const {
        uint64_t v = 0;
        for (size_t i = 4; i-- > 0;) v = v << 16 | Limb(i);
        return v;
    }
    double ToDouble() const {
        double v = 0.0;
        for (size_t i = m_limbs.size(); i-- > 0;) v = v * 65536.0 + m_limbs[i];
        return v;
    }

private:
    uint32_t Limb(size_t i) const { return i < m_limbs.size() ? m_limbs[i] : 0; }
    std::vector<uint32_t> m_limbs;
};

// What the reference says of one message's time.
struct Reference {
    int64_t sample;    // the nearest, even on a tie; INT64_MAX beyond it
    bool far;          // 2 * S * rate + D needs more than 64 bits
    bool halfway;      // exactly between two samples
    bool even_below;   // on a tie: the lower neighbour is even
    double seconds;    // S / D
};

Reference ExactTime(const Exact& s, int32_t rate, int32_t ticks_per_quarter) {
    const uint64_t d = uint64_t(ticks_per_quarter) * 1000000u;
    Reference ref{};
    ref.far = s.Times(2u * uint32_t(rate)).Plus(Exact(d)).Bits() > 64;
    uint64_t rest = 0;
    Exact q = s.Times(uint32_t(rate)).Over(d, rest);
    ref.halfway = 2 * rest == d;
    ref.even_below = (q.Low64() & 1) == 0;
    // Up when the remainder passes half of d, or on a tie from an odd one.
    if (2 * rest > d || (ref.halfway && !ref.even_below)) q = q.Plus(Exact(1));
    ref.sample = q.Bits() <= 63 ? static_cast<int64_t>(q.Low64())
                                : std::numeric_limits<int64_t>::max();
    ref.seconds = s.ToDouble() / double(d);
    return ref;
}

// ---- Files ---------------------------------------------------------------------------

using vxtool::smf::PutNumber;  // a delta time
using vxtool::smf::PutWord;    // a chunk length

constexpr uint32_t kMaxDelta = static_cast<uint32_t>(vxtool::smf::kMaxDelta);
constexpr uint32_t kMaxTempo = (1u << 24) - 1;

// A format-0 file built event by event, with the exact S of every note it
// holds.
class TimedFile {
public:
    explicit TimedFile(int32_t ticks_per_quarter) : m_ticks_per_quarter(ticks_per_quarter) {}

    void Tempo(uint32_t delta, uint32_t tempo) {
        Advance(delta);
        PutNumber(m_track, delta);
        m_track += std::string("\xFF\x51\x03", 3);
        for (int shift : {16, 8, 0}) m_track += static_cast<char>(tempo >> shift & 0xFF);
        m_tempo = tempo;
    }
    void Note(uint32_t delta) {
        Advance(delta);
        PutNumber(m_track, delta);
        m_track += std::string("\x90\x3C\x64", 3);
        m_notes.push_back({m_tick, m_s});
    }
    std::string Bytes() const {
        std::string file("MThd\0\0\0\x06\0\0\0\x01", 12);
        file += static_cast<char>(m_ticks_per_quarter >> 8);
        file += static_cast<char>(m_ticks_per_quarter & 0xFF);
        const std::string track = m_track + std::string("\x00\xFF\x2F\x00", 4);
        file += "MTrk";
        PutWord(file, static_cast<uint32_t>(track.size()));
        return file + track;
    }
    struct NoteTime {
        uint64_t tick;
        Exact s;
    };
    const std::vector<NoteTime>& Notes() const { return m_notes; }
    int32_t TicksPerQuarter() const { return m_ticks_per_quarter; }

private:
    void Advance(uint32_t delta) {
        m_tick += delta;
        m_s = m_s.Plus(Exact(delta).Times(m_tempo));
    }
    int32_t m_ticks_per_quarter;
    std::string m_track;
    uint64_t m_tick = 0;
    uint32_t m_tempo = 500000;  // until the first tempo event
    Exact m_s;
    std::vector<NoteTime> m_notes;
};

// Draws log-uniformly from [low, high]: small and large values alike.
uint32_t Spread(std::mt19937_64& random, uint32_t low, uint32_t high) {
    std::uniform_real_distribution<double> bits(std::log2(double(low)),
                                                std::log2(double(high) + 1.0));
    const double v = std::exp2(bits(random));
    return v >= double(high) ? high : static_cast<uint32_t>(v);
}

struct Tally {
    int far = 0;
    int far_halfway_even = 0;  // ties whose lower neighbour is even (rounded down)
    int far_halfway_odd = 0;   // ties whose lower neighbour is odd (rounded up)
    int beyond = 0;            // past INT64_MAX
};

// Reads the file at rate and compares every message with the reference.
void ExpectExactTimes(const TimedFile& file, int32_t rate, Tally& tally) {
    const std::string bytes = file.Bytes();
    Reader reader;
    ASSERT_EQ(reader.Open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
              "");
    std::vector<Message> messages;
    reader.ForEachMessage(rate, [&](const Message& m) { messages.push_back(m); });
    ASSERT_EQ(messages.size(), file.Notes().size());
    for (size_t i = 0; i < messages.size(); ++i) {
        const Reference ref = ExactTime(file.Notes()[i].s, rate, file.TicksPerQuarter());
        SCOPED_TRACE("note " + std::to_string(i) + " at tick " +
                     std::to_string(file.Notes()[i].tick) + ", " +
                     std::to_string(file.TicksPerQuarter()) + " ticks per quarter note, " +
                     std::to_string(rate) + " Hz" + (ref.halfway ? ", half-way" : ""));
        EXPECT_EQ(messages[i].tick, file.Notes()[i].tick);
        ASSERT_EQ(messages[i].sample, ref.sample);
        EXPECT_NEAR(messages[i].seconds, ref.seconds, ref.seconds * 1e-12);
        if (!ref.far) continue;
        ++tally.far;
        if (ref.halfway) ++(ref.even_below ? tally.far_halfway_even : tally.far_halfway_odd);
        if (ref.sample == std::numeric_limits<int64_t>::max()) ++tally.beyond;
    }
}

TEST(SmfTimes, FarTimesAreTheNearestSample) {
    // Random tempo maps, delta times and rates: most times need the wide
    // path; every fifth file has the longest deltas and tempos, the highest
    // rates and few ticks per quarter note, so that its later notes lie
    // beyond INT64_MAX samples. A tie is rare here.
    std::mt19937_64 random(3131);
    Tally tally;
    for (int f = 0; f < 200; ++f) {
        const bool extreme = f % 5 == 0;
        TimedFile file(static_cast<int32_t>(Spread(random, 1, extreme ? 4 : 32767)));
        const int32_t rate = static_cast<int32_t>(
            Spread(random, extreme ? 1u << 30 : 1000, 2147483647));
        const uint32_t least_delta = extreme ? 1u << 27 : 1;
        const uint32_t least_tempo = extreme ? 1u << 23 : 1;
        for (int n = 0; n < 30; ++n) {
            if (random() % 3 == 0)
                file.Tempo(Spread(random, least_delta, kMaxDelta),
                           Spread(random, least_tempo, kMaxTempo));
            file.Note(random() % 8 == 0 ? 0 : Spread(random, least_delta, kMaxDelta));
        }
        ExpectExactTimes(file, rate, tally);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(tally.far, 3000);
    EXPECT_GT(tally.beyond, 300);
}

TEST(SmfTimes, FarTimesHalfWayGoToTheEvenSample) {
    // Every tick adds a whole number of half samples: the rate is
    // T * 2^a * 5^b * m (T ticks per quarter note) and every tempo a multiple
    // of 2^(5 - a) * 5^(6 - b), which divides the 500000 before the first
    // tempo event, so a tick at c such units adds m * c / 2 samples. An odd
    // sum of m * c over the ticks is a time of k + 1/2 samples, about half of
    // all notes, with k even and odd alike.
    std::mt19937_64 random(3132);
    Tally tally;
    for (int f = 0; f < 200; ++f) {
        const uint32_t a = random() % 6, b = random() % 7;
        uint32_t scale = 1;
        for (uint32_t i = 0; i < a; ++i) scale *= 2;
        for (uint32_t i = 0; i < b; ++i) scale *= 5;
        const uint32_t ticks = Spread(random, 1, 32767);
        const uint64_t most = 2147483647u / (uint64_t(scale) * ticks);
        if (most == 0) continue;
        const uint32_t m = Spread(random, 1, static_cast<uint32_t>(most));
        const uint32_t unit = 500000 / scale;
        TimedFile file(static_cast<int32_t>(ticks));
        for (int n = 0; n < 30; ++n) {
            if (random() % 3 == 0)
                file.Tempo(Spread(random, 1, kMaxDelta),
                           unit * Spread(random, 1, kMaxTempo / unit));
            file.Note(random() % 8 == 0 ? 0 : Spread(random, 1, kMaxDelta));
        }
        ExpectExactTimes(file, static_cast<int32_t>(ticks * scale * m), tally);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(tally.far_halfway_even, 300);
    EXPECT_GT(tally.far_halfway_odd, 300);
}

}  // namespace
