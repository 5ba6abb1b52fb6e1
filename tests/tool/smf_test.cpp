// The standard MIDI file reader and writer alone (smf_reader.h,
// smf_writer.h). Every file of the fuzz corpus (written by
// tests/tool/fuzz/make_midi_corpus.py) is a row of the reader's table with
// what it must give: refused with a message, or read with its messages at
// ticks and samples computed by hand. The writer's files are compared byte
// for byte, read back by our reader and listed by midicsv, an independent
// reader.
#include <dirent.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "smf_reader.h"
#include "smf_writer.h"
#include "tool_harness.h"

namespace {

using tooltest::RunProgram;
using tooltest::TempDir;
using vxtool::smf::Message;
using vxtool::smf::Reader;
using vxtool::smf::TickedWord;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<Message> AllMessages(const Reader& reader, int32_t rate) {
    std::vector<Message> out;
    reader.ForEachMessage(rate, [&](const Message& m) { out.push_back(m); });
    return out;
}

struct Expected {
    int index;  // from the end when negative (-1: the last)
    uint64_t tick;
    int64_t sample;
    uint32_t word;
};

struct Row {
    const char* file;
    const char* refused;  // the whole message; null when read
    int32_t rate;
    size_t count;         // messages read
    std::vector<Expected> messages;
};

// 96 ticks per quarter note and 500000 microseconds per quarter note unless
// the file says otherwise: a tick is 229.6875 samples at 44100 Hz.
const Row kRows[] = {
    {"one_note.mid", nullptr, 44100, 2, {{0, 0, 0, 0x643C90}, {1, 96, 22050, 0x003C80}}},
    {"running_status.mid", nullptr, 44100, 3,
     {{0, 0, 0, 0x643C90}, {1, 16, 3675, 0x643E90}, {2, 32, 7350, 0x003C90}}},
    {"tempo_and_program.mid", nullptr, 44100, 2, {{0, 0, 0, 0x05C1}, {1, 128, 29400, 0x4000E0}}},
    {"two_tracks.mid", nullptr, 44100, 3,
     {{0, 0, 0, 0x643C90}, {1, 48, 11025, 0x504091}, {2, 96, 22050, 0x003C80}}},
    // The exclusive message is left out; F8 and F2 are read.
    {"sysex_and_system.mid", nullptr, 44100, 2, {{0, 0, 0, 0xF8}, {1, 0, 0, 0x2010F2}}},
    // A chunk of another kind is skipped (libsmf read no message at all).
    {"unknown_chunk.mid", nullptr, 44100, 2, {{0, 0, 0, 0x643C90}, {1, 96, 22050, 0x003C80}}},
    {"no_end_of_track.mid", "track 1: no end-of-track event", 44100, 0, {}},
    {"chunk_past_end.mid", "a chunk runs past the end of the file", 44100, 0, {}},
    {"frames_per_second.mid", "frames-per-second timing is not supported", 44100, 0, {}},
    {"fewer_tracks.mid", "the header names 3 tracks, the file holds 1", 44100, 0, {}},
    {"data_without_status.mid",
     "track 1, the event at byte 22: data without a status byte, and no running status to use",
     44100, 0, {}},
    // 8F FF FF 7F: 0x01FFFFFF ticks, 33554431 * 229.6875 = 7707033370.3125
    // samples.
    {"long_delta.mid", nullptr, 44100, 1, {{0, 33554431, 7707033370, 0x643C90}}},
    // A header chunk of 35 bytes: its bytes past the sixth are skipped. In
    // the track, F7 F8 00 is the delta time of F2 10 20: (0x77 << 14 | 0x78
    // << 7) = 1965056 ticks, 451348800 samples.
    {"header_inside_header.mid", nullptr, 44100, 1, {{0, 1965056, 451348800, 0x2010F2}}},
    // One tick per sample at 44100 Hz (22050 ticks per quarter note).
    {"midi_melody.mid", nullptr, 44100, 30,
     {{0, 4410, 4410, 0x644C90}, {-1, 282240, 282240, 0x004A80}}},
    // Nine delta times of 0x0FFFFFFF, a tempo event of 1000000 us after
    // each: the first 268435455 ticks at 500000 us, then 8 * 268435455 at
    // 1000000 us, 8.5 * 268435455 / 96 s = 1048156565695.3125 samples.
    {"deltas_past_2_31.mid", nullptr, 44100, 2,
     {{0, 0, 0, 0x643C90}, {1, 9 * uint64_t(268435455), 1048156565695, 0x003C80}}},
    {"tempo_length_0.mid",
     "track 1, the event at byte 22: a tempo event whose length is not 3 bytes", 44100, 0, {}},
    {"tempo_length_1.mid",
     "track 1, the event at byte 22: a tempo event whose length is not 3 bytes", 44100, 0, {}},
    {"tempo_length_4.mid",
     "track 1, the event at byte 22: a tempo event whose length is not 3 bytes", 44100, 0, {}},
    {"tempo_of_zero.mid",
     "track 1, the event at byte 22: a tempo of 0 microseconds per quarter note", 44100, 0, {}},
    {"header_of_12_bytes.mid", nullptr, 44100, 2,
     {{0, 0, 0, 0x643C90}, {1, 96, 22050, 0x003C80}}},
    // 539136000 ticks at 960 per quarter note and 500000 us: 280800 s.
    {"message_past_2_29.mid", nullptr, 1, 1, {{0, 539136000, 280800, 0x643C90}}},
    // At 96 ticks per quarter note and 48000 Hz: ticks 0-96 at 500000 us
    // (0.5 s: 250 samples a tick), 96-192 at 250000 us (0.25 s: 125 a
    // tick), then 750000 us (the second of the two changes at tick 192:
    // 375 a tick) until the third track's change at tick 240 to 2000000 us
    // (1000 a tick). At tick 240 the second track's message comes first.
    {"tempo_map.mid", nullptr, 48000, 9,
     {{0, 0, 0, 0x643C90},
      {1, 48, 12000, 0x003C80},
      {2, 96, 24000, 0x643E90},
      {3, 100, 24500, 0x003E80},
      {4, 144, 30000, 0x644090},
      {5, 192, 36000, 0x004080},
      {6, 240, 54000, 0x644190},
      {7, 240, 54000, 0x503091},
      {8, 288, 102000, 0x004180}}},
    // 1837.5 and 5512.5 samples: the even neighbour.
    {"halfway_times.mid", nullptr, 44100, 2, {{0, 8, 1838, 0x643C90}, {1, 24, 5512, 0x003C80}}},
    // One tick per quarter note of 16777215 us: k * 268435455 ticks are
    // k * 268435455 * 16.777215 * 44100 samples; the 45th is
    // 8937392894512203.7125, the 46th 9136001625501363.795.
    {"beyond_reach.mid", nullptr, 44100, 47,
     {{0, 0, 0, 0x643C90},
      {45, 45 * uint64_t(268435455), 8937392894512204, 0x003C80},
      {46, 46 * uint64_t(268435455), 9136001625501364, 0x003C80}}},
    // An escape event is skipped whatever it carries.
    {"escape_event.mid", nullptr, 44100, 2, {{0, 0, 0, 0x643C90}, {1, 96, 22050, 0x003C80}}},
    {"system_messages.mid", nullptr, 44100, 10,
     {{0, 0, 0, 0x10F1},
      {1, 0, 0, 0x05F3},
      {2, 0, 0, 0xF6},
      {3, 0, 0, 0xF8},
      {4, 0, 0, 0xF9},
      {5, 0, 0, 0xFA},
      {6, 0, 0, 0xFB},
      {7, 0, 0, 0xFC},
      {8, 0, 0, 0xFD},
      {9, 0, 0, 0xFE}}},
    {"undefined_status.mid", "track 1, the event at byte 22: an undefined status byte (F4 or F5)",
     44100, 0, {}},
    {"status_in_data.mid",
     "track 1, the event at byte 22: a status byte where a data byte belongs", 44100, 0, {}},
    {"data_after_exclusive.mid",
     "track 1, the event at byte 30: data without a status byte, and no running status to use",
     44100, 0, {}},
    {"delta_of_five_bytes.mid",
     "track 1, the event at byte 22: a delta time of more than four bytes", 44100, 0, {}},
    {"format_2.mid", "a header of format 2 (formats 0 and 1 are read)", 44100, 0, {}},
    {"extra_track.mid", nullptr, 44100, 2, {{0, 0, 0, 0x643C90}, {1, 96, 22050, 0x003C80}}},
    {"after_end_of_track.mid", nullptr, 44100, 2,
     {{0, 0, 0, 0x643C90}, {1, 96, 22050, 0x003C80}}},
    {"no_tracks.mid", "a header of 0 tracks", 44100, 0, {}},
};

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> names;
    if (DIR* dir = opendir(VX_MIDI_CORPUS_DIR)) {
        while (const dirent* e = readdir(dir))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

TEST(SmfReader, EveryCorpusFileReadsAsItsRowSays) {
    std::set<std::string> rows;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.file);
        rows.insert(row.file);
        const std::string bytes = ReadAll(std::string(VX_MIDI_CORPUS_DIR) + "/" + row.file);
        ASSERT_FALSE(bytes.empty());
        Reader reader;
        const std::string problem =
            reader.Open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        if (row.refused != nullptr) {
            EXPECT_EQ(problem, row.refused);
            continue;
        }
        ASSERT_EQ(problem, "");
        EXPECT_EQ(reader.MessageCount(), row.count);
        const std::vector<Message> messages = AllMessages(reader, row.rate);
        ASSERT_EQ(messages.size(), row.count);
        for (const Expected& e : row.messages) {
            const size_t i = e.index < 0 ? messages.size() + e.index : size_t(e.index);
            ASSERT_LT(i, messages.size());
            EXPECT_EQ(messages[i].tick, e.tick) << "message " << i;
            EXPECT_EQ(messages[i].sample, e.sample) << "message " << i;
            EXPECT_EQ(messages[i].word, e.word) << "message " << i;
        }
    }
    // Every file the corpus script writes has its row.
    for (const std::string& name : CorpusFiles()) EXPECT_EQ(rows.count(name), 1u) << name;
}

// A format-0 file at ticks_per_quarter holding one track of events.
std::string OneTrack(const std::string& events, int ticks_per_quarter = 96) {
    std::string file("MThd\0\0\0\x06\0\0\0\x01", 12);
    file += static_cast<char>(ticks_per_quarter >> 8);
    file += static_cast<char>(ticks_per_quarter & 0xFF);
    const std::string track = events + std::string("\x00\xFF\x2F\x00", 4);
    file += "MTrk";
    for (int shift : {24, 16, 8, 0}) file += static_cast<char>((track.size() >> shift) & 0xFF);
    return file + track;
}

std::vector<Message> ReadBytes(const std::string& bytes, int32_t rate,
                               std::string* problem = nullptr) {
    Reader reader;
    const std::string p =
        reader.Open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (problem != nullptr) *problem = p;
    if (!p.empty()) return {};
    return AllMessages(reader, rate);
}

TEST(SmfReader, RunningStatusAcrossKindsAndAfterSystemMessages) {
    // Running status runs on through channel messages of one and two data
    // bytes; an exclusive, escape, meta or system message cancels it, and
    // a new status starts it again.
    const std::string events("\x00\xC3\x05"  // program change
                             "\x00\x07"        // running: another
                             "\x00\xE1\x00\x40"
                             "\x00\x7F\x7F"     // running pitch bend
                             "\x00\xFF\x01\x00"  // meta
                             "\x00\x91\x3C\x64"
                             "\x00\x3D\x65",
                             23);
    std::string problem;
    const std::vector<Message> m = ReadBytes(OneTrack(events), 44100, &problem);
    ASSERT_EQ(problem, "");
    std::vector<uint32_t> words;
    for (const Message& x : m) words.push_back(x.word);
    EXPECT_EQ(words,
              (std::vector<uint32_t>{0x05C3, 0x07C3, 0x4000E1, 0x7F7FE1, 0x643C91, 0x653D91}));
    for (const char* after : {"\x00\xF0\x01\xF7", "\x00\xF7\x01\xF8", "\x00\xFF\x01\x00",
                              "\x00\xF8\x00\xF8", "\x00\xF6\x00\xF6"}) {
        const std::string cancelled = std::string("\x00\x90\x3C\x64", 4) + std::string(after, 4) +
                                      std::string("\x00\x3C\x00", 3);
        ReadBytes(OneTrack(cancelled), 44100, &problem);
        EXPECT_NE(problem.find("no running status to use"), std::string::npos) << problem;
    }
}

TEST(SmfReader, TruncatedAtEveryLengthIsRefusedNeverRead) {
    // The tempo map file cut at every length short of its end: refused, with
    // one line, never a crash or a read past the bytes (the sanitizer build
    // sees those).
    const std::string whole =
        ReadAll(std::string(VX_MIDI_CORPUS_DIR) + "/tempo_map.mid");
    for (size_t n = 0; n < whole.size(); ++n) {
        std::string problem;
        const std::string cut = whole.substr(0, n);
        ReadBytes(cut, 44100, &problem);
        EXPECT_NE(problem, "") << n;
        EXPECT_EQ(problem.find('\n'), std::string::npos);
    }
}

TEST(SmfReader, SamplesExactForLargeSumsAndRates) {
    // 32767 ticks per quarter note at 16777215 us and 2147483647 Hz: the
    // sums need the wide arithmetic. 3 * 0x0FFFFFFF ticks are
    // 805306365 * 16777215 / 32767 / 1e6 s = 412329.4176 s.
    const std::string big("\xFF\xFF\xFF\x7F", 4);
    const std::string events = std::string("\x00\xFF\x51\x03\xFF\xFF\xFF", 7) + big +
                               std::string("\x90\x3C\x64", 3) + big + std::string("\x3D\x64", 2) +
                               big + std::string("\x3E\x64", 2);
    const std::vector<Message> m = ReadBytes(OneTrack(events, 32767), 2147483647);
    ASSERT_EQ(m.size(), 3u);
    // k * 268435455 * 16777215 * 2147483647 / (32767 * 1e6), to the nearest:
    // 295156893823782.674..., 590313787647565.348..., 885470681471348.022...
    EXPECT_EQ(m[0].sample, 295156893823783);
    EXPECT_EQ(m[1].sample, 590313787647565);
    EXPECT_EQ(m[2].sample, 885470681471348);
    EXPECT_NEAR(m[2].seconds, 412329.4175992, 1e-6);
    // At one sample a second: 412329.4176 s.
    const std::vector<Message> slow = ReadBytes(OneTrack(events, 32767), 1);
    ASSERT_EQ(slow.size(), 3u);
    EXPECT_EQ(slow[2].sample, 412329);
}

TEST(SmfReader, ManyTracksMergeInTimeThenTrackOrder) {
    // 300 tracks, each a note at tick 300 - k and one at tick 7: merged in
    // tick order, equal ticks in track order.
    const int kTracks = 300;
    std::string file("MThd\0\0\0\x06\0\x01", 10);
    file += static_cast<char>(kTracks >> 8);
    file += static_cast<char>(kTracks & 0xFF);
    file += std::string("\0\x60", 2);
    for (int k = 0; k < kTracks; ++k) {
        const int first = 300 - k;
        std::string track;
        if (first < 7) {
            track += static_cast<char>(first);
            track += std::string("\x90\x3C\x01", 3);
            track += static_cast<char>(7 - first);
            track += std::string("\x90\x3D\x02", 3);
        } else {
            track += std::string("\x07\x90\x3D\x02", 4);
            track += static_cast<char>(0x80 | ((first - 7) >> 7));
            track += static_cast<char>((first - 7) & 0x7F);
            track += std::string("\x90\x3C\x01", 3);
        }
        track += std::string("\x00\xFF\x2F\x00", 4);
        file += "MTrk";
        for (int shift : {24, 16, 8, 0}) file += static_cast<char>((track.size() >> shift) & 0xFF);
        file += track;
    }
    std::string problem;
    const std::vector<Message> m = ReadBytes(file, 48000, &problem);
    ASSERT_EQ(problem, "");
    ASSERT_EQ(m.size(), 600u);
    for (size_t i = 1; i < m.size(); ++i) {
        EXPECT_TRUE(m[i - 1].tick < m[i].tick ||
                    (m[i - 1].tick == m[i].tick && m[i - 1].track <= m[i].track))
            << i;
    }
    // The earliest: the last track's note at tick 1.
    EXPECT_EQ(m[0].tick, 1u);
    EXPECT_EQ(m[0].track, kTracks);
}

// ---- Writer ------------------------------------------------------------------------

std::string Write(int ppqn, const std::vector<TickedWord>& messages, uint64_t end,
                  std::string* problem = nullptr) {
    std::ostringstream out;
    const std::string p = vxtool::smf::WriteFormat0(out, ppqn, messages, end);
    if (problem != nullptr) *problem = p;
    return out.str();
}

TEST(SmfWriter, ChannelMessageLengths) {
    EXPECT_EQ(vxtool::smf::ChannelMessageLength(0x643C90), 3);
    EXPECT_EQ(vxtool::smf::ChannelMessageLength(0x7F7FEF), 3);
    EXPECT_EQ(vxtool::smf::ChannelMessageLength(0x0005C1), 2);
    EXPECT_EQ(vxtool::smf::ChannelMessageLength(0x0040D0), 2);
    EXPECT_EQ(vxtool::smf::ChannelMessageLength(0x4201D2), 0);    // a second data byte
    EXPECT_EQ(vxtool::smf::ChannelMessageLength(0x00FF90), 0);    // data byte from 0x80
    EXPECT_EQ(vxtool::smf::ChannelMessageLength(0x80003C90), 0);  // a fourth byte
    EXPECT_EQ(vxtool::smf::ChannelMessageLength(0x0000F8), 0);    // system
    EXPECT_EQ(vxtool::smf::ChannelMessageLength(0x00407F), 0);    // no status
}

TEST(SmfWriter, BytesOfASmallFile) {
    const std::string bytes = Write(24000, {{0, 0x0AC3}, {5, 0x643C90}, {9, 0x0000F8},
                                            {9, 0x7F7FE1}, {48000, 0x003C80}},
                                    96000);
    const std::string expected = std::string("MThd\0\0\0\x06\0\0\0\x01\x5D\xC0", 14) +
                                 std::string("MTrk\0\0\0\x17", 8) +
                                 std::string("\x00\xC3\x0A"
                                             "\x05\x90\x3C\x64"
                                             "\x04\xE1\x7F\x7F"
                                             "\x82\xF6\x77\x80\x3C\x00"  // 47991 ticks
                                             "\x82\xF7\x00\xFF\x2F\x00",  // 48000
                                             23);
    EXPECT_EQ(bytes, expected);
}

TEST(SmfWriter, LongGapsAreBridgedAndReadBack) {
    const uint64_t max = vxtool::smf::kMaxDelta;
    // Exactly the longest delta time: no bridge. One more: one bridge.
    // 2^29 + 5: two bridges and 7 ticks. 2^40: 4096 bridges.
    const std::vector<TickedWord> messages = {{max, 0x643C90},
                                              {2 * max + 1, 0x003C80},
                                              {2 * max + 1 + (uint64_t(1) << 29) + 5, 0x643D90},
                                              {uint64_t(1) << 40, 0x003D80}};
    std::string problem;
    const std::string bytes = Write(960, messages, 0, &problem);
    ASSERT_EQ(problem, "");
    EXPECT_EQ(bytes.substr(22, 7), std::string("\xFF\xFF\xFF\x7F\x90\x3C\x64", 7));
    EXPECT_EQ(bytes.substr(29, 11),
              std::string("\xFF\xFF\xFF\x7F\xFF\x01\x00\x01\x80\x3C\x00", 11));
    const std::vector<Message> read = ReadBytes(bytes, 1, &problem);
    ASSERT_EQ(problem, "");
    ASSERT_EQ(read.size(), messages.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].tick, messages[i].tick);
        EXPECT_EQ(read[i].word, messages[i].word);
        // 1920 ticks a second at one sample a second.
        EXPECT_EQ(read[i].sample, int64_t((messages[i].tick + 960) / 1920)) << i;
    }
}

TEST(SmfWriter, RefusesWhatItCannotWrite) {
    std::string problem;
    Write(96, {{5, 0x643C90}, {4, 0x003C80}}, 0, &problem);
    EXPECT_EQ(problem, "messages out of time order");
    Write(0, {}, 0, &problem);
    EXPECT_EQ(problem, "0 ticks per quarter note");
    // 2^32 bytes of bridges: more than a chunk's length holds.
    Write(96, {{uint64_t(1) << 58, 0x643C90}}, 0, &problem);
    EXPECT_NE(problem.find("a chunk holds at most 4294967295"), std::string::npos) << problem;
    // The end tick may lie before the last message: the track ends there.
    const std::string bytes = Write(96, {{100, 0x643C90}}, 50, &problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x00\xFF\x2F\x00", 4));
}

// midicsv's listing, one line per row ("1, 5, Note_on_c, 0, 60, 100").
std::vector<std::string> Midicsv(const std::string& path) {
    const tooltest::ToolResult r = RunProgram({"midicsv", path});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(SmfWriter, MidicsvListsEveryFileWeWrite) {
    TempDir dir;
    const uint64_t max = vxtool::smf::kMaxDelta;
    const struct {
        int ppqn;
        std::vector<TickedWord> messages;
        uint64_t end;
        std::vector<std::string> rows;
    } kCases[] = {
        {24000,
         {{0, 0x0AC3}, {5, 0x643C90}, {9, 0x0000F8}, {9, 0x7F7FE1}, {48000, 0x003C80}},
         96000,
         {"0, 0, Header, 0, 1, 24000", "1, 0, Start_track", "1, 0, Program_c, 3, 10",
          "1, 5, Note_on_c, 0, 60, 100", "1, 9, Pitch_bend_c, 1, 16383",
          "1, 48000, Note_off_c, 0, 60, 0", "1, 96000, End_track", "0, 0, End_of_file"}},
        {960,
         {{0, 0x40B5}, {0, 0x1FD5}, {1, 0x10203A0}, {3, 0x7F0040E9}},  // the last left out
         2,
         {"0, 0, Header, 0, 1, 960", "1, 0, Start_track", "1, 0, Control_c, 5, 64, 0",
          "1, 0, Channel_aftertouch_c, 5, 31", "1, 2, End_track", "0, 0, End_of_file"}},
        // A message 2^29 + 5 ticks in: two empty text events bridge the gap.
        {960,
         {{(uint64_t(1) << 29) + 5, 0x643C90}},
         (uint64_t(1) << 29) + 6,
         {"0, 0, Header, 0, 1, 960", "1, 0, Start_track",
          "1, " + std::to_string(max) + ", Text_t, \"\"",
          "1, " + std::to_string(2 * max) + ", Text_t, \"\"", "1, 536870917, Note_on_c, 0, 60, 100",
          "1, 536870918, End_track", "0, 0, End_of_file"}},
    };
    // (A four-byte word with a set top byte, 0x10203A0: poly pressure with
    // a third byte, is left out too.)
    for (const auto& c : kCases) {
        std::string problem;
        const std::string bytes = Write(c.ppqn, c.messages, c.end, &problem);
        ASSERT_EQ(problem, "");
        tooltest::WriteText(dir / "w.mid", bytes);
        EXPECT_EQ(Midicsv(dir / "w.mid"), c.rows);
    }
}

}  // namespace
