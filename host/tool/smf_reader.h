// A reader of standard MIDI files held in memory, on its own (no tool
// types), so that it is tested and fuzzed alone. It walks the chunks with
// explicit bounds and checks every track before giving any message; time
// and memory grow linearly with the file.
//
// What it reads: format 0 and 1 (format 2, sequences of independent tracks,
// is refused), ticks per quarter note (frames-per-second timing is
// refused), a header chunk of 6 bytes or more (bytes past the sixth are
// skipped), chunks of other kinds skipped, tracks past the header's count
// left unread. In a track: delta times and lengths of at most four bytes,
// running status for channel messages (cancelled by exclusive, escape,
// meta and system messages), exclusive (F0) and escape (F7) events and
// meta events skipped within their lengths, tempo events (FF 51 03) making
// the tempo map, and the end-of-track event ending the track (bytes after
// it are not read). Tempo events of any track apply to every track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vxtool::smf {

// What the header chunk says.
struct Header {
    int format = 0;
    int tracks = 0;             // tracks the file is read as (1-65535)
    int ticks_per_quarter = 0;  // 1-32767
};

// A message of a track that a packed MIDI word carries: a channel message
// (status 0x80-0xEF), or a system common or real-time message (F1, F2, F3,
// F6, F8-FE; exclusive messages are skipped, F4 and F5 refused).
struct Message {
    uint64_t tick = 0;   // from the start of the file (the sum of the track's delta times)
    int64_t sample = 0;  // the sample nearest its time (INT64_MAX when beyond it)
    double seconds = 0;  // its time
    uint32_t word = 0;   // status | first data byte << 8 | second data byte << 16
    int track = 0;       // 1 for the first track
};

class Reader {
public:
    // Checks the whole file (size bytes at data, which must stay there while
    // the reader is used): "" when this reader reads it, else what is wrong,
    // in one line ("track 2, the event at byte 310: a tempo of 0
    // microseconds per quarter note").
    std::string Open(const unsigned char* data, size_t size);

    const Header& GetHeader() const { return m_header; }
    // The messages ForEachMessage gives.
    size_t MessageCount() const { return m_messages; }

    // Calls visit for every message of the tracks read, in time order
    // (equal ticks: the lower track first, then the order in the track).
    // A message's sample is the one nearest its time at sample_rate (> 0),
    // computed exactly from the ticks and the tempo map; a time halfway
    // between two samples goes to the even one (as std::nearbyint does). Until the first tempo
    // event a quarter note lasts 500000 microseconds (120 per minute); a tempo event applies from
    // its tick on, the last of several at one tick winning. Exceptions thrown by visit pass
    // through. Only after Open returned "".
    void ForEachMessage(int32_t sample_rate,
                        const std::function<void(const Message&)>& visit) const;

private:
    std::string Check(const unsigned char* data, size_t size);

    const unsigned char* m_data = nullptr;
    Header m_header;
    std::vector<std::pair<size_t, size_t>> m_tracks;  // the events of each track read: [begin, end)
    size_t m_messages = 0;
};

}  // namespace vxtool::smf
