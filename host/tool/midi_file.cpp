/*
 * Turns a MIDI file into messages stamped with sample clocks, and such messages back into a file.
 * Reading loads the whole file into memory, lets smf::Reader parse it and collects its messages.
 * Writing sorts the messages, drops those that are not channel messages, converts clocks to ticks
 * and leaves the format to smf::WriteFormat0. Both directions share the limit kMaxClock.
 */
#include "midi_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "regular_file.h"
#include "smf_reader.h"
#include "smf_writer.h"
#include "tool_error.h"

namespace vxtool {

namespace {

// At most this many bytes are read from a MIDI file (a 32-bit process).
constexpr std::streamoff kMaxFileBytes = std::streamoff(1) << 26;

// The furthest clock read or written: the longest render (2^53 samples).
constexpr int64_t kMaxClock = int64_t(1) << 53;

std::vector<unsigned char> ReadBytes(const std::string& path) {
    RequireRegularFile(path);
    // Opened at its end, so that tellg gives the size and the limit is checked before memory is
    // taken for the bytes.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw ToolError(path + ": cannot read: " + std::strerror(errno));
    const std::streamoff size = in.tellg();
    if (size > kMaxFileBytes)
        throw ToolError(path + ": too large for a MIDI file (more than " +
                        std::to_string(kMaxFileBytes) + " bytes)");
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    // A read that comes up short, as when the file has shrunk since its size was taken, fails here
    // too.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw ToolError(path + ": cannot read: " + std::strerror(errno));
    return bytes;
}

}  // namespace

std::string SecondsText(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    std::string s = text;
    // "%.6f" writes a decimal point, which stops the search for zeros: 280800 becomes
    // "280800.000000", then "280800.", and the next line drops the point.
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

std::vector<vxhost::TimedMidi> ReadMidiFile(const std::string& path, int32_t sample_rate) {
    const std::vector<unsigned char> bytes = ReadBytes(path);
    smf::Reader reader;
    const std::string problem = reader.Open(bytes.data(), bytes.size());
    if (!problem.empty()) throw ToolError(path + ": not a standard MIDI file: " + problem);
    std::vector<vxhost::TimedMidi> out;
    out.reserve(reader.MessageCount());
    reader.ForEachMessage(sample_rate, [&](const smf::Message& m) {
        if (m.sample > kMaxClock)
            throw ToolError(path + ": track " + std::to_string(m.track) + ": a message at " +
                            SecondsText(m.seconds) + " s is out of reach (beyond " +
                            std::to_string(kMaxClock) + " samples)");
        out.push_back(vxhost::TimedMidi{m.sample, static_cast<int32_t>(m.word)});
    });
    return out;
}

void WriteMidiFile(const std::string& file, std::vector<vxhost::TimedMidi> messages,
                   int32_t sample_rate, int64_t length, const std::string& shown_as) {
    // Only messages use this name; the file opened is the one named by file.
    const std::string path = shown_as.empty() ? file : shown_as;
    // One tick per sample at 120 beats per minute (500000 microseconds per
    // quarter note, the default tempo of a file without a tempo event).
    const bool tick_per_sample = sample_rate % 2 == 0 && sample_rate / 2 <= 32767;
    // At 48000 Hz this gives 24000 ticks per quarter note, and two quarter notes a second make
    // 48000 ticks. 32767 is the largest division that the format's 15 bits hold.
    const int ppqn = tick_per_sample ? sample_rate / 2 : 960;
    // The nearest tick, exactly (halfway: the even one): clock * 2 * ppqn /
    // rate stays below 2^64 for clocks up to 2^53.
    const auto ticks = [&](int64_t clock) -> uint64_t {
        if (clock > kMaxClock)
            throw ToolError(path + ": cannot write: a message at sample " +
                            std::to_string(clock) + " lies beyond " + std::to_string(kMaxClock) +
                            " samples");
        const uint64_t c = static_cast<uint64_t>(std::max<int64_t>(clock, 0));
        if (tick_per_sample) return c;
        const uint64_t rate = static_cast<uint64_t>(sample_rate);
        const uint64_t per_second = 2u * static_cast<uint64_t>(ppqn);
        // Whole seconds are converted apart from the rest, since 2^53 * 3840 would not fit in 64
        // bits. Adding rate before dividing by 2 * rate rounds to the nearest tick. At 96000 Hz,
        // clock 25 is tick 0.5: twice is 192000, the quotient 1 and the remainder 0, so the odd 1
        // goes back to 0.
        const uint64_t twice = c % rate * per_second * 2 + rate;
        uint64_t tick = c / rate * per_second + twice / (2 * rate);
        if (twice % (2 * rate) == 0 && tick % 2 == 1) --tick;  // halfway: the even one
        return tick;
    };

    // Stable, so messages at the same clock keep the order in which they were given.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const vxhost::TimedMidi& a, const vxhost::TimedMidi& b) {
                         return a.clock < b.clock;
                     });
    std::vector<smf::TickedWord> ticked;
    ticked.reserve(messages.size());
    for (const vxhost::TimedMidi& m : messages) {
        // Skipped before its clock is converted, so a word that is left out cannot fail the range
        // check.
        if (smf::ChannelMessageLength(static_cast<uint32_t>(m.message)) == 0) continue;
        ticked.push_back({ticks(m.clock), static_cast<uint32_t>(m.message)});
    }
    // Opening empties an existing file. The message clocks are converted by now, so one out of
    // range throws before that.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw ToolError(path + ": cannot write: " + std::strerror(errno));
    const std::string problem = smf::WriteFormat0(out, ppqn, ticked, ticks(length));
    if (!problem.empty()) throw ToolError(path + ": cannot write: " + problem);
    // Closing flushes what is still buffered, so a failed last write may show only in the check
    // after it.
    out.close();
    if (!out) throw ToolError(path + ": cannot write: " + std::strerror(errno));
}

}  // namespace vxtool
