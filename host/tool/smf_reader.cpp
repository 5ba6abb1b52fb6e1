#include "smf_reader.h"

#include <cstring>
#include <limits>
#include <queue>

namespace vxtool::smf {

namespace {

// ---- Exact time arithmetic ---------------------------------------------------------
//
// A tick's time is S / (ticks per quarter note * 1e6) seconds, where S is
// the sum over the tempo map's stretches of ticks * microseconds per quarter
// note: an integer below 2^82 (a track of at most 4 GiB holds delta times,
// each below 2^28 and taking five bytes with its status, summing to less
// than 2^58; tempos are below 2^24). Its sample is the nearest integer to
// S * rate / D (D = ticks per quarter note * 1e6): floor(X / (2 * D)) with
// X = 2 * S * rate + D, below 2^114, less one when X / (2 * D) is a whole
// odd number (a time halfway between two samples goes to the even one, as
// rounding does by default). They are held in four 32-bit limbs (a 32-bit
// build has no 128-bit integer), and the division by 2 * D (up to 2^36) is
// one by 2000000 and one by the ticks per quarter note.

struct Wide {
    uint32_t limb[4] = {0, 0, 0, 0};  // least significant first
};

Wide FromU64(uint64_t v) {
    Wide w;
    w.limb[0] = static_cast<uint32_t>(v);
    w.limb[1] = static_cast<uint32_t>(v >> 32);
    return w;
}

bool FitsU64(const Wide& w) { return w.limb[2] == 0 && w.limb[3] == 0; }

uint64_t LowU64(const Wide& w) { return uint64_t(w.limb[1]) << 32 | w.limb[0]; }

// a * m (the result stays below 2^128 for every use here).
Wide Times(const Wide& a, uint32_t m) {
    Wide r;
    uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t p = uint64_t(a.limb[i]) * m + carry;
        r.limb[i] = static_cast<uint32_t>(p);
        carry = p >> 32;
    }
    return r;
}

Wide Plus(const Wide& a, const Wide& b) {
    Wide r;
    uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t s = uint64_t(a.limb[i]) + b.limb[i] + carry;
        r.limb[i] = static_cast<uint32_t>(s);
        carry = s >> 32;
    }
    return r;
}

// floor(a / d), d > 0; rest: a - floor(a / d) * d.
Wide Over(const Wide& a, uint32_t d, uint32_t& rest) {
    Wide q;
    uint64_t r = 0;
    for (int i = 3; i >= 0; --i) {
        const uint64_t part = r << 32 | a.limb[i];
        q.limb[i] = static_cast<uint32_t>(part / d);
        r = part % d;
    }
    rest = static_cast<uint32_t>(r);
    return q;
}

long double ToLongDouble(const Wide& w) {
    long double v = 0.0L;
    for (int i = 3; i >= 0; --i) v = v * 4294967296.0L + w.limb[i];
    return v;
}

// ---- Events ------------------------------------------------------------------------

enum class Kind { kMessage, kTempo, kEndOfTrack, kSkipped };

struct Event {
    uint32_t delta = 0;
    Kind kind = Kind::kSkipped;
    uint32_t value = 0;  // the packed word of a message, the tempo of a tempo event
};

const char kCut[] = "the track ends inside an event";
const char kLongDelta[] = "a delta time of more than four bytes";
const char kLongLength[] = "a length of more than four bytes";
const char kNoStatus[] = "data without a status byte, and no running status to use";
const char kStatusInData[] = "a status byte where a data byte belongs";
const char kUndefined[] = "an undefined status byte (F4 or F5)";
const char kTempoLength[] = "a tempo event whose length is not 3 bytes";
const char kZeroTempo[] = "a tempo of 0 microseconds per quarter note";

// A variable-length quantity of at most four bytes at at, before end:
// null, or why not.
const char* Number(const unsigned char* d, size_t& at, size_t end, uint32_t& value,
                   const char* too_long) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= end) return kCut;
        const unsigned char b = d[at++];
        value = value << 7 | (b & 0x7Fu);
        if ((b & 0x80) == 0) return nullptr;
    }
    return too_long;
}

// The data bytes that follow a message's status byte.
int DataBytes(int status) {
    if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 1 : 2;  // C0-DF: one
    if (status == 0xF2) return 2;
    return status == 0xF1 || status == 0xF3 ? 1 : 0;
}

// Decodes the event at at (before end, within one track chunk) into e and
// moves at past it; running is the running status (0: none). Null, or what
// is wrong.
const char* Decode(const unsigned char* d, size_t& at, size_t end, int& running, Event& e) {
    if (const char* problem = Number(d, at, end, e.delta, kLongDelta)) return problem;
    if (at >= end) return kCut;
    int status = d[at];
    if (status >= 0x80) {
        ++at;
    } else if (running != 0) {
        status = running;
    } else {
        return kNoStatus;
    }
    if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
        // Exclusive, escape and meta events: skipped within their length;
        // they cancel running status.
        running = 0;
        int type = -1;
        if (status == 0xFF) {
            if (at >= end) return kCut;
            type = d[at++];
        }
        uint32_t length = 0;
        if (const char* problem = Number(d, at, end, length, kLongLength)) return problem;
        if (length > end - at) return kCut;
        e.kind = Kind::kSkipped;
        if (type == 0x2F) {
            e.kind = Kind::kEndOfTrack;
        } else if (type == 0x51) {
            if (length != 3) return kTempoLength;
            e.kind = Kind::kTempo;
            e.value = uint32_t(d[at]) << 16 | uint32_t(d[at + 1]) << 8 | d[at + 2];
            if (e.value == 0) return kZeroTempo;
        }
        at += length;
        return nullptr;
    }
    if (status == 0xF4 || status == 0xF5) return kUndefined;
    // A channel message sets running status; a system message cancels it.
    running = status < 0xF0 ? status : 0;
    const int n = DataBytes(status);
    if (static_cast<size_t>(n) > end - at) return kCut;
    uint32_t word = static_cast<uint32_t>(status);
    for (int i = 0; i < n; ++i) {
        if (d[at + i] >= 0x80) return kStatusInData;
        word |= uint32_t(d[at + i]) << (8 * (i + 1));
    }
    at += n;
    e.kind = Kind::kMessage;
    e.value = word;
    return nullptr;
}

uint32_t Word32(const unsigned char* d) {
    return uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
}

}  // namespace

std::string Reader::Open(const unsigned char* data, size_t size) {
    std::string problem = Check(data, size);
    if (!problem.empty()) {  // nothing half-read is left to walk
        m_header = Header{};
        m_tracks.clear();
        m_messages = 0;
    }
    return problem;
}

std::string Reader::Check(const unsigned char* data, size_t size) {
    m_data = data;
    m_header = Header{};
    m_tracks.clear();
    m_messages = 0;
    if (size < 8 || std::memcmp(data, "MThd", 4) != 0) return "no header chunk";
    const uint32_t header_length = Word32(data + 4);
    if (header_length < 6)
        return "a header chunk of " + std::to_string(header_length) +
               " bytes (6 or more are needed)";
    if (header_length > size - 8) return "the header chunk runs past the end of the file";
    const int format = data[8] << 8 | data[9];
    const int tracks = data[10] << 8 | data[11];
    const int division = data[12] << 8 | data[13];
    if (format > 1)
        return "a header of format " + std::to_string(format) + " (formats 0 and 1 are read)";
    if (tracks < 1) return "a header of 0 tracks";
    if (division & 0x8000) return "frames-per-second timing is not supported";
    if (division == 0) return "zero ticks per quarter note";
    m_header = Header{format, tracks, division};

    // The chunks, each inside the file; the first `tracks` track chunks are
    // read, each up to its end-of-track event.
    size_t at = 8 + size_t(header_length);
    int track = 0;
    while (at < size) {
        if (size - at < 8) return "the file ends inside a chunk header";
        const size_t length = Word32(data + at + 4);
        if (length > size - at - 8) return "a chunk runs past the end of the file";
        const size_t begin = at + 8;
        const size_t end = begin + length;
        if (std::memcmp(data + at, "MTrk", 4) == 0 && ++track <= tracks) {
            const std::string name = "track " + std::to_string(track);
            size_t p = begin;
            int running = 0;
            Event e;
            for (;;) {
                if (p >= end) return name + ": no end-of-track event";
                const size_t start = p;
                if (const char* problem = Decode(data, p, end, running, e))
                    return name + ", the event at byte " + std::to_string(start) + ": " + problem;
                if (e.kind == Kind::kMessage) ++m_messages;
                if (e.kind == Kind::kEndOfTrack) break;
            }
            m_tracks.emplace_back(begin, end);
        }
        at = end;
    }
    if (track < tracks)
        return "the header names " + std::to_string(tracks) + " tracks, the file holds " +
               std::to_string(track);
    return "";
}

void Reader::ForEachMessage(int32_t sample_rate,
                            const std::function<void(const Message&)>& visit) const {
    // Each track's next event; a heap of (tick, track) picks the earliest.
    struct Cursor {
        size_t at = 0;
        size_t end = 0;
        int running = 0;
        uint64_t tick = 0;
        Event next;
    };
    std::vector<Cursor> cursors(m_tracks.size());
    using Key = std::pair<uint64_t, size_t>;
    std::priority_queue<Key, std::vector<Key>, std::greater<Key>> heap;
    // Moves the cursor to its next event; false at the end of its track.
    const auto advance = [&](Cursor& c) {
        if (c.at >= c.end || Decode(m_data, c.at, c.end, c.running, c.next) != nullptr)
            return false;  // (Open checked every event: not reached)
        if (c.next.kind == Kind::kEndOfTrack) return false;
        c.tick += c.next.delta;
        return true;
    };
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        cursors[i].at = m_tracks[i].first;
        cursors[i].end = m_tracks[i].second;
        if (advance(cursors[i])) heap.push({cursors[i].tick, i});
    }

    // The tempo map so far: from tick `since` on, `tempo` microseconds per
    // quarter note; `before` is S (see above) at that tick.
    uint64_t since = 0;
    uint32_t tempo = 500000;
    Wide before;
    const uint64_t d = uint64_t(m_header.ticks_per_quarter) * 1000000u;
    const Wide half = FromU64(d);  // D, added to round to the nearest
    const uint32_t twice_rate = 2u * static_cast<uint32_t>(sample_rate);
    constexpr int64_t kBeyond = std::numeric_limits<int64_t>::max();

    Message m;
    while (!heap.empty()) {
        const size_t i = heap.top().second;
        heap.pop();
        Cursor& c = cursors[i];
        // A tempo event applies after its tick: no message at that tick
        // depends on it, whichever track comes first.
        const auto s_now = [&] { return Plus(before, Times(FromU64(c.tick - since), tempo)); };
        if (c.next.kind == Kind::kTempo) {
            before = s_now();
            since = c.tick;
            tempo = c.next.value;
        } else if (c.next.kind == Kind::kMessage) {
            const Wide s = s_now();
            const Wide x = Plus(Times(s, twice_rate), half);
            Wide q;
            bool halfway = false;
            if (FitsU64(x)) {
                q = FromU64(LowU64(x) / (2 * d));
                halfway = LowU64(x) % (2 * d) == 0;
            } else {
                uint32_t rest_1 = 0;
                uint32_t rest_2 = 0;
                q = Over(Over(x, 2000000u, rest_1),
                         static_cast<uint32_t>(m_header.ticks_per_quarter), rest_2);
                halfway = rest_1 == 0 && rest_2 == 0;
            }
            if (halfway && (q.limb[0] & 1u) != 0) --q.limb[0];  // odd: no borrow
            m.tick = c.tick;
            m.sample = FitsU64(q) && LowU64(q) <= uint64_t(kBeyond)
                           ? static_cast<int64_t>(LowU64(q))
                           : kBeyond;
            m.seconds = static_cast<double>(ToLongDouble(s) / static_cast<long double>(d));
            m.word = c.next.value;
            m.track = static_cast<int>(i) + 1;
            visit(m);
        }
        if (advance(c)) heap.push({c.tick, i});
    }
}

}  // namespace vxtool::smf
