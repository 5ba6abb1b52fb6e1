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
