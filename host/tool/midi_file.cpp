#include "midi_file.h"

#include <smf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "output_files.h"
#include "regular_file.h"
#include "tool_error.h"

namespace vxtool {

namespace {

// At most this many bytes are read from a MIDI file (a 32-bit process).
constexpr std::streamoff kMaxFileBytes = std::streamoff(1) << 26;

// libsmf reports its errors through GLib's log; while a file is read or
// written they are kept here instead of printed, and the last one goes into
// the ToolError.
class LibraryMessages {
public:
    LibraryMessages() { m_previous = g_log_set_default_handler(&Keep, this); }
    ~LibraryMessages() { g_log_set_default_handler(m_previous, nullptr); }
    LibraryMessages(const LibraryMessages&) = delete;
    LibraryMessages& operator=(const LibraryMessages&) = delete;

    // ": <last message>", or nothing.
    std::string Last() const { return m_last.empty() ? "" : ": " + m_last; }

private:
    static void Keep(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
        if (message != nullptr) static_cast<LibraryMessages*>(self)->m_last = message;
    }
    GLogFunc m_previous = nullptr;
    std::string m_last;
};

struct SmfDelete {
    void operator()(smf_t* smf) const { smf_delete(smf); }
};
using Smf = std::unique_ptr<smf_t, SmfDelete>;

std::vector<unsigned char> ReadBytes(const std::string& path) {
    RequireRegularFile(path);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw ToolError(path + ": cannot read: " + std::strerror(errno));
    const std::streamoff size = in.tellg();
    if (size > kMaxFileBytes)
        throw ToolError(path + ": too large for a MIDI file (more than " +
                        std::to_string(kMaxFileBytes) + " bytes)");
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw ToolError(path + ": cannot read: " + std::strerror(errno));
    return bytes;
}

// libsmf stops the whole process (an assertion) on a track that ends inside
// an event or lacks its end-of-track event (it reads on past the chunk), on
// an escape event (F7), and on data bytes that follow a meta, exclusive or
// system message without a status of their own (it takes that message's
// status as the running status; the format says such messages cancel
// running status); it reads past its buffer on a chunk
// longer than the file. So before a file goes to it, every chunk must lie
// inside the file and every track must reach its end-of-track event
// without leaving its chunk or holding such events; this walks the events
// only to find where each one ends. Returns what is wrong, or nothing.
class TrackCheck {
public:
    explicit TrackCheck(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}

    std::string Problem() {
        // The header chunk: format 0 or 1, at least one track. (libsmf
        // refuses format 2, sequences of independent tracks, and leaks what
        // it allocated when it does.)
        if (m_bytes.size() < 14 || std::memcmp(m_bytes.data(), "MThd", 4) != 0)
            return "no header chunk";
        // libsmf takes a header chunk of exactly 6 bytes (and leaks what it
        // allocated when it refuses a longer one).
        if (Word(4) != 6)
            return "a header chunk of " + std::to_string(Word(4)) + " bytes (6 are supported)";
        const int format = m_bytes[8] << 8 | m_bytes[9];
        const int tracks = m_bytes[10] << 8 | m_bytes[11];
        if (format > 1 || tracks < 1) return "a header of format " + std::to_string(format) +
                                             " with " + std::to_string(tracks) + " tracks";
        // libsmf reads ticks per quarter note only (and leaks what it
        // allocated when it refuses frames-per-second timing).
        const int division = m_bytes[12] << 8 | m_bytes[13];
        if (division & 0x8000) return "frames-per-second timing is not supported";
        if (division == 0) return "zero ticks per quarter note";
        size_t at = 0;
        int track = 0;
        while (at < m_bytes.size()) {
            if (m_bytes.size() - at < 8) return "the file ends inside a chunk header";
            const size_t length = Word(at + 4);
            if (length > m_bytes.size() - at - 8) return "a chunk runs past the end of the file";
            if (std::memcmp(&m_bytes[at], "MTrk", 4) == 0) {
                ++track;
                if (const char* problem = EventsProblem(at + 8, at + 8 + length))
                    return "track " + std::to_string(track) + " " + problem;
            }
            at += 8 + length;
        }
        if (track < tracks)
            return "the header names " + std::to_string(tracks) + " tracks, the file holds " +
                   std::to_string(track);
        return "";
    }

private:
    // The big-endian 32-bit word at at (at + 4 <= size).
    size_t Word(size_t at) const {
        return size_t(m_bytes[at]) << 24 | size_t(m_bytes[at + 1]) << 16 |
               size_t(m_bytes[at + 2]) << 8 | size_t(m_bytes[at + 3]);
    }

    // A variable-length number of at most four bytes before end.
    bool Number(size_t& at, size_t end, size_t& value) const {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at >= end) return false;
            const unsigned char b = m_bytes[at++];
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }

    // What keeps the events between at and end from libsmf, or null.
    const char* EventsProblem(size_t at, size_t end) const {
        static const char kCut[] = "ends inside an event or without an end-of-track event";
        int running = 0;
        size_t value = 0;
        while (at < end) {
            if (!Number(at, end, value) || at >= end) return kCut;  // delta time
            int status = m_bytes[at];
            if (status >= 0x80) {
                ++at;
            } else if (running == 0) {
                return kCut;  // data without a status
            } else {
                status = running;
            }
            size_t data = 0;
            if (status == 0xFF) {
                if (at >= end) return kCut;
                const bool end_of_track = m_bytes[at++] == 0x2F;
                if (!Number(at, end, data)) return kCut;
                // libsmf reads a track up to this event, whatever follows.
                if (end_of_track) return data <= end - at ? nullptr : kCut;
                running = 0;  // data bytes after it need a status
            } else if (status == 0xF7) {
                return "holds an escape event (F7), which is not supported";
            } else if (status == 0xF0) {
                if (!Number(at, end, data)) return kCut;
                running = 0;  // data bytes after it need a status
            } else if (status >= 0xF0) {
                data = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
                running = 0;
            } else {
                running = status;
                data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            }
            if (data > end - at) return kCut;
            at += data;
        }
        return kCut;  // no end-of-track event
    }

    const std::vector<unsigned char>& m_bytes;
};

// The packed word of an event a MIDI pin can carry, or 0.
int32_t PackedWord(const smf_event_t& event) {
    const int length = event.midi_buffer_length;
    const unsigned char* bytes = event.midi_buffer;
    if (length < 1 || length > 3 || bytes[0] < 0x80) return 0;
    if (bytes[0] == 0xF0 || bytes[0] == 0xF7 || bytes[0] == 0xFF) return 0;  // exclusive, meta
    int32_t word = bytes[0];
    for (int i = 1; i < length; ++i) word |= int32_t(bytes[i]) << (8 * i);
    return word;
}

// The bytes of a channel message a file can hold: 2 or 3, or 0 for none.
int ChannelMessageLength(int32_t word) {
    const int32_t status = word & 0xFF;
    if (status < 0x80 || status >= 0xF0 || (word >> 24) != 0) return 0;
    const int length = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    for (int i = 1; i < length; ++i)
        if (((word >> (8 * i)) & 0xFF) >= 0x80) return 0;
    if (length == 2 && ((word >> 16) & 0xFF) != 0) return 0;
    return length;
}

}  // namespace

std::vector<vxhost::TimedMidi> ReadMidiFile(const std::string& path, int32_t sample_rate) {
    const std::vector<unsigned char> bytes = ReadBytes(path);
    const std::string problem = TrackCheck(bytes).Problem();
    if (!problem.empty()) throw ToolError(path + ": not a standard MIDI file: " + problem);
    LibraryMessages messages;
    Smf smf(smf_load_from_memory(bytes.data(), static_cast<int>(bytes.size())));
    if (!smf) throw ToolError(path + ": not a standard MIDI file" + messages.Last());

    std::vector<vxhost::TimedMidi> out;
    // smf_get_next_event merges the tracks in time order.
    smf_rewind(smf.get());
    while (smf_event_t* event = smf_get_next_event(smf.get())) {
        if (smf_event_is_metadata(event)) continue;
        const int32_t word = PackedWord(*event);
        if (word == 0) continue;
        const double clock = std::nearbyint(event->time_seconds * sample_rate);
        if (!(clock >= 0.0) || clock > 9.0e15)
            throw ToolError(path + ": an event at " + std::to_string(event->time_seconds) +
                            " seconds is out of reach");
        out.push_back(vxhost::TimedMidi{static_cast<int64_t>(clock), word});
    }
    return out;
}

void WriteMidiFile(const std::string& file, std::vector<vxhost::TimedMidi> messages,
                   int32_t sample_rate, int64_t length, const std::string& shown_as) {
    const std::string path = shown_as.empty() ? file : shown_as;
    // One tick per sample at 120 beats per minute (500000 microseconds per
    // quarter note, the default tempo of a file without a tempo event).
    const bool tick_per_sample = sample_rate % 2 == 0 && sample_rate / 2 <= 32767;
    const int ppqn = tick_per_sample ? sample_rate / 2 : 960;
    const auto ticks = [&](int64_t clock) -> int64_t {
        if (tick_per_sample) return clock;
        return static_cast<int64_t>(std::nearbyint(double(clock) * 2.0 * ppqn / sample_rate));
    };

    LibraryMessages library;
    Smf smf(smf_new());
    if (!smf || smf_set_format(smf.get(), 0) != 0 || smf_set_ppqn(smf.get(), ppqn) != 0)
        throw ToolError(path + ": cannot write" + library.Last());
    smf_track_t* track = smf_track_new();
    if (track == nullptr) throw ToolError(path + ": cannot write" + library.Last());
    smf_add_track(smf.get(), track);

    std::stable_sort(messages.begin(), messages.end(),
                     [](const vxhost::TimedMidi& a, const vxhost::TimedMidi& b) {
                         return a.clock < b.clock;
                     });
    constexpr int64_t kMaxTick = 0x7FFFFFFF;
    int64_t last = 0;
    for (const vxhost::TimedMidi& m : messages) {
        const int length_bytes = ChannelMessageLength(m.message);
        if (length_bytes == 0) continue;
        const int64_t tick = std::clamp<int64_t>(ticks(m.clock), 0, kMaxTick);
        unsigned char bytes[3] = {static_cast<unsigned char>(m.message & 0xFF),
                                  static_cast<unsigned char>((m.message >> 8) & 0xFF),
                                  static_cast<unsigned char>((m.message >> 16) & 0xFF)};
        smf_event_t* event = smf_event_new_from_pointer(bytes, length_bytes);
        if (event == nullptr) throw ToolError(path + ": cannot write" + library.Last());
        smf_track_add_event_pulses(track, event, static_cast<int>(tick));
        last = tick;
    }
    const int64_t end = std::clamp<int64_t>(std::max(ticks(length), last), 0, kMaxTick);
    if (smf_track_add_eot_pulses(track, static_cast<int>(end)) != 0 ||
        smf_save(smf.get(), file.c_str()) != 0)
        throw ToolError(path + ": cannot write" + library.Last());
}

std::string MidiOutputFileName(const std::string& instance, const std::string& pin) {
    return SanitiseFileName(instance + "." + pin) + ".mid";
}

void SendMidiBefore(vxhost::Host& host, std::vector<MidiFeed>& feeds, int64_t start,
                    int64_t end) {
    for (MidiFeed& feed : feeds) {
        for (; feed.next < feed.messages.size() && feed.messages[feed.next].clock < end;
             ++feed.next) {
            const vxhost::TimedMidi& m = feed.messages[feed.next];
            host.SendMidi(feed.instance, feed.pin, static_cast<uint32_t>(start + m.clock),
                          m.message);
        }
    }
}

}  // namespace vxtool
