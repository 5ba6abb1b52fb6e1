/*
 * Loads a file's messages for one MIDI input and passes them to the host as the render advances.
 * Each feed remembers in next how far it has got, so repeated calls of SendMidiBefore carry on
 * where the last one stopped.
 */
#include "midi_feed.h"

#include <stdexcept>

#include "midi_file.h"
#include "tool_error.h"

namespace vxtool {

MidiFeed ReadMidiFeed(const std::string& instance, const std::string& pin,
                      const std::string& path, int32_t sample_rate) {
    MidiFeed feed;
    feed.instance = instance;
    feed.pin = pin;
    feed.messages = ReadMidiFile(path, sample_rate);
    feed.file = path;
    feed.sample_rate = sample_rate;
    return feed;
}

void SendMidiBefore(vxhost::Host& host, std::vector<MidiFeed>& feeds, int64_t start,
                    int64_t end) {
    for (MidiFeed& feed : feeds) {
        // Stops at the first message not before end, so messages must be in clock order.
        for (; feed.next < feed.messages.size() && feed.messages[feed.next].clock < end;
             ++feed.next) {
            const vxhost::TimedMidi& m = feed.messages[feed.next];
            try {
                // The cast keeps the low 32 bits: a sum of 2^32 + 5 is sent as 5.
                host.SendMidi(feed.instance, feed.pin, static_cast<uint32_t>(start + m.clock),
                              m.message);
            } catch (const std::runtime_error& e) {
                throw ToolError(feed.file + ": the message at " +
                                SecondsText(double(m.clock) / feed.sample_rate) + " s (sample " +
                                std::to_string(m.clock) + ") was not sent: " + e.what());
            }
        }
    }
}

}  // namespace vxtool
