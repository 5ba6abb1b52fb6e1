// libFuzzer target: a standard MIDI file of any bytes, read from memory by
// the reader alone (smf::Reader). It must refuse the file with one line, or
// give MessageCount() messages in time order (ticks, samples, tracks at
// equal ticks), each a packed word a MIDI pin can carry, each at the sample
// nearest its time in seconds. The channel messages of a file it reads are
// written back by the writer (smf::WriteFormat0, one tick per tick) and
// read again: the same ticks and words.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "smf_reader.h"
#include "smf_writer.h"

namespace {

// A word as the reader gives it: a status other than exclusive, escape,
// meta, F4 and F5, its data bytes below 0x80 and the bytes past them 0.
bool LegalWord(uint32_t word) {
    const uint32_t status = word & 0xFF;
    if (status < 0x80 || status == 0xF0 || status == 0xF4 || status == 0xF5 || status == 0xF7 ||
        status == 0xFF)
        return false;
    int data = 0;
    if (status < 0xF0)
        data = (status & 0xE0) == 0xC0 ? 1 : 2;
    else if (status == 0xF2)
        data = 2;
    else if (status == 0xF1 || status == 0xF3)
        data = 1;
    for (int i = 1; i <= 3; ++i) {
        const uint32_t b = (word >> (8 * i)) & 0xFF;
        if (i <= data ? b >= 0x80 : b != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxtool::smf::Reader reader;
    const std::string problem = reader.Open(data, size);
    if (!problem.empty()) {
        FUZZ_CHECK(problem.find('\n') == std::string::npos);
        return 0;
    }
    const vxtool::smf::Header& header = reader.GetHeader();
    FUZZ_CHECK(header.format == 0 || header.format == 1);
    FUZZ_CHECK(header.ticks_per_quarter >= 1 && header.ticks_per_quarter <= 0x7FFF);

    // Two rates: the lowest, and one that makes the sums large.
    std::vector<vxtool::smf::TickedWord> channel;
    for (int32_t rate : {1, 2147483647}) {
        size_t count = 0;
        uint64_t last_tick = 0;
        int64_t last_sample = 0;
        int last_track = 0;
        channel.clear();
        reader.ForEachMessage(rate, [&](const vxtool::smf::Message& m) {
            ++count;
            FUZZ_CHECK(LegalWord(m.word));
            FUZZ_CHECK(m.tick > last_tick || (m.tick == last_tick && m.track >= last_track));
            FUZZ_CHECK(m.sample >= last_sample);
            FUZZ_CHECK(m.track >= 1 && m.track <= header.tracks);
            // Within half a sample of its time (the seconds carry a double's
            // rounding; the samples are exact).
            const long double exact = static_cast<long double>(m.seconds) * rate;
            if (exact < 9.0e18L)
                FUZZ_CHECK(std::fabs(static_cast<long double>(m.sample) - exact) <=
                           0.5L + exact * 1e-15L + 1e-9L);
            last_tick = m.tick;
            last_sample = m.sample;
            last_track = m.track;
            if ((m.word & 0xFF) < 0xF0) channel.push_back({m.tick, m.word});
        });
        FUZZ_CHECK(count == reader.MessageCount());
    }

    // Written back and read again.
    std::ostringstream out;
    const uint64_t end = channel.empty() ? 0 : channel.back().tick;
    FUZZ_CHECK(vxtool::smf::WriteFormat0(out, header.ticks_per_quarter, channel, end).empty());
    const std::string written = out.str();
    vxtool::smf::Reader again;
    FUZZ_CHECK(
        again.Open(reinterpret_cast<const unsigned char*>(written.data()), written.size()).empty());
    FUZZ_CHECK(again.MessageCount() == channel.size());
    size_t i = 0;
    again.ForEachMessage(44100, [&](const vxtool::smf::Message& m) {
        FUZZ_CHECK(i < channel.size());
        FUZZ_CHECK(m.tick == channel[i].tick && m.word == channel[i].word);
        ++i;
    });
    FUZZ_CHECK(i == channel.size());
    return 0;
}
