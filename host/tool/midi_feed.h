// MIDI inputs of `vxhost render` fed from standard MIDI files: the file's
// messages (midi_file.h) go into the host block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vx_host/host.h"

namespace vxtool {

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
