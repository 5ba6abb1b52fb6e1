// Standard MIDI files for `vxhost render`: a file read into the messages
// that feed a MIDI input, and what a MIDI output sent written back as a
// file. Times are sample clocks of the render (0 = its start). The bytes
// are read and written by smf_reader.h and smf_writer.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vx_host/host.h"

namespace vxtool {

// Every message of every track that a packed MIDI word can carry (channel
// messages, and system messages of one to three bytes), tracks merged in
// time order, each at the sample nearest its time (the file's tempo
// changes applied; see smf::Reader for what is read and what refused).
// Meta events, system exclusive and escape events are left out. A file of
// more than 64 MiB, or a message beyond 2^53 samples, is refused. Throws
// ToolError "<path>: <why>".
std::vector<vxhost::TimedMidi> ReadMidiFile(const std::string& path, int32_t sample_rate);

// Writes the channel messages (status 0x80-0xEF with data bytes below 0x80)
// as a format-0 file, in time order, and ends its track at length samples
// (or at the last message, when later). At 120 beats per minute with a
// quarter note of sample_rate / 2 ticks, one tick is one sample; an odd
// rate, or one above 65534, takes 960 ticks per quarter note and each
// message goes to the nearest tick (halfway: the even one). A message stamped
// before the start is written at tick 0; one beyond 2^53 samples is
// refused. Other words (system messages, which a file carries only as meta
// or exclusive events, and malformed words) are left out. Throws ToolError
// "<shown_as>: <why>" (shown_as: the name the user knows the file by;
// empty for path).
void WriteMidiFile(const std::string& path, std::vector<vxhost::TimedMidi> messages,
                   int32_t sample_rate, int64_t length, const std::string& shown_as = "");

// "<instance>.<pin>.mid", sanitised as the WAV names are.
std::string MidiOutputFileName(const std::string& instance, const std::string& pin);

// A MIDI input fed from a file: its messages go into the host block by
// block, so that each is sent within the unsigned 32-bit clock's reach.
struct MidiFeed {
    std::string instance;
    std::string pin;
    std::vector<vxhost::TimedMidi> messages;
    size_t next = 0;
    std::string file;         // the file, as its errors name it
    int32_t sample_rate = 1;  // for the times its errors give in seconds
};

// The feed of a MIDI input from the file at path (ReadMidiFile).
MidiFeed ReadMidiFeed(const std::string& instance, const std::string& pin,
                      const std::string& path, int32_t sample_rate);

// Sends every message of the feeds whose clock lies before end (render
// clocks, relative to start, the host's clock when the render began).
// Throws ToolError "<file>: the message at <t> s (sample <n>) was not sent:
// <the host's reason>" when the host refuses one (more messages pending
// for the instance than it queues).
void SendMidiBefore(vxhost::Host& host, std::vector<MidiFeed>& feeds, int64_t start,
                    int64_t end);

}  // namespace vxtool
