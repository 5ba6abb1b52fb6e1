// A writer of standard MIDI files, on its own (no tool types), so that it is
// tested alone: what a recorded MIDI output holds, channel messages, as a
// format-0 file in one pass, in time and memory linear in the messages.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vxtool::smf {

// The bytes of the channel message a packed word (status | first data
// byte << 8 | second << 16) holds: 3, or 2 for program change and channel
// pressure (C0-DF, whose second data byte must be 0); 0 when it is no
// channel message (a status below 0x80 or from 0xF0, a data byte from
// 0x80, a byte above the third).
int ChannelMessageLength(uint32_t word);

struct TickedWord {
    uint64_t tick = 0;
    uint32_t word = 0;
};

// The longest delta time a file holds (four bytes of seven bits).
constexpr uint64_t kMaxDelta = (uint64_t(1) << 28) - 1;

// Appends v (at most kMaxDelta) as a variable-length quantity: seven bits a
// byte, most significant first, the top bit set on all but the last.
void PutNumber(std::string& out, uint32_t v);
// Appends v as four bytes, most significant first (chunk lengths).
void PutWord(std::string& out, uint32_t v);

// Writes a format-0 file to out: a header chunk of 6 bytes with
// ticks_per_quarter (1-32767), one track without a tempo event (so 500000
// microseconds per quarter note, 120 per minute) holding the channel
// messages of messages, each with its own status byte (no running status),
// other words left out, then the end-of-track event at end_tick, or at the
// last message when that is later. messages must be in tick order. A gap
// longer than a delta time holds is bridged by empty text events (FF 01 00)
// every kMaxDelta ticks. Returns "" or why the file cannot be written
// (messages out of order, a track longer than a chunk's 32-bit length);
// the stream's own failures are left for the caller to see in out.
std::string WriteFormat0(std::ostream& out, int ticks_per_quarter,
                         const std::vector<TickedWord>& messages, uint64_t end_tick);

}  // namespace vxtool::smf
