#include "smf_writer.h"

#include <algorithm>

namespace vxtool::smf {

namespace {

// Bytes of the variable-length quantity of v (v <= kMaxDelta).
int NumberLength(uint32_t v) {
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// The empty text event that bridges kMaxDelta ticks, with its delta time.
const char kBridge[] = "\xFF\xFF\xFF\x7F\xFF\x01\x00";
constexpr size_t kBridgeLength = 7;

// The bridges a gap of delta ticks before an event takes: none up to
// kMaxDelta, the event's own delta time taking the rest (1 to kMaxDelta).
uint64_t Bridges(uint64_t delta) { return delta == 0 ? 0 : (delta - 1) / kMaxDelta; }

// The bytes of such a gap: its bridges and the event's delta time.
uint64_t GapLength(uint64_t delta) {
    const uint64_t n = Bridges(delta);
    return n * kBridgeLength + NumberLength(static_cast<uint32_t>(delta - n * kMaxDelta));
}

}  // namespace

void PutNumber(std::string& out, uint32_t v) {
    char bytes[4];
    int n = 0;
    do {
        bytes[n++] = static_cast<char>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1) out += static_cast<char>(bytes[--n] | 0x80);
    out += bytes[0];
}

void PutWord(std::string& out, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out += static_cast<char>((v >> shift) & 0xFF);
}

int ChannelMessageLength(uint32_t word) {
    const uint32_t status = word & 0xFF;
    if (status < 0x80 || status >= 0xF0 || (word >> 24) != 0) return 0;
    const int length = (status & 0xE0) == 0xC0 ? 2 : 3;
    for (int i = 1; i < length; ++i)
        if (((word >> (8 * i)) & 0xFF) >= 0x80) return 0;
    if (length == 2 && ((word >> 16) & 0xFF) != 0) return 0;
    return length;
}

std::string WriteFormat0(std::ostream& out, int ticks_per_quarter,
                         const std::vector<TickedWord>& messages, uint64_t end_tick) {
    if (ticks_per_quarter < 1 || ticks_per_quarter > 0x7FFF)
        return std::to_string(ticks_per_quarter) + " ticks per quarter note";
    // The track's length first: the chunk header comes before its events.
    uint64_t length = 0;
    uint64_t last = 0;
    for (const TickedWord& m : messages) {
        if (m.tick < last) return "messages out of time order";
        const int bytes = ChannelMessageLength(m.word);
        if (bytes == 0) continue;
        length += GapLength(m.tick - last) + bytes;
        last = m.tick;
        if (length > 0xFFFFFFFFu) break;
    }
    const uint64_t end = std::max(end_tick, last);
    length += GapLength(end - last) + 3;
    if (length > 0xFFFFFFFFu)
        return "a track of " + std::to_string(length) + " bytes (a chunk holds at most 4294967295)";

    std::string bytes("MThd\0\0\0\x06\0\0\0\x01", 12);
    bytes += static_cast<char>(ticks_per_quarter >> 8);
    bytes += static_cast<char>(ticks_per_quarter & 0xFF);
    bytes += "MTrk";
    PutWord(bytes, static_cast<uint32_t>(length));
    // Written in pieces of about 64 KiB: the track is not held in memory.
    constexpr size_t kPiece = 65536;
    const auto flush = [&] {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.clear();
    };
    const auto gap = [&](uint64_t delta) {
        const uint64_t bridges = Bridges(delta);
        for (uint64_t n = bridges; n > 0; --n) {
            bytes.append(kBridge, kBridgeLength);
            if (bytes.size() >= kPiece) flush();
        }
        PutNumber(bytes, static_cast<uint32_t>(delta - bridges * kMaxDelta));
    };
    last = 0;
    for (const TickedWord& m : messages) {
        const int n = ChannelMessageLength(m.word);
        if (n == 0) continue;
        gap(m.tick - last);
        for (int i = 0; i < n; ++i) bytes += static_cast<char>((m.word >> (8 * i)) & 0xFF);
        last = m.tick;
        if (bytes.size() >= kPiece) flush();
    }
    gap(end - last);
    bytes.append("\xFF\x2F\x00", 3);
    flush();
    return "";
}

}  // namespace vxtool::smf
