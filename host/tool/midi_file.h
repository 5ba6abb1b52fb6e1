// Standard MIDI files for `vxhost render`: a file read into the messages
// that feed a MIDI input, and what a MIDI output sent written back as a
// file. Times are sample clocks of the render (0 = its start). The bytes
// are read and written by smf_reader.h and smf_writer.h; the messages go
// into the host by midi_feed.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vx_host/recordings.h"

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

// Seconds with up to six decimals, no trailing zeros ("0.5", "280800"):
// the times the MIDI errors give.
std::string SecondsText(double seconds);

}  // namespace vxtool
