// Standard MIDI files in `vxhost render`. Files written by independent tools
// (csvmidi, abc2midi) are read and compared with what midicsv, another
// independent reader, lists for them (times through a tempo map written
// here); files we write are listed with midicsv; whole renders run the built
// tool; the MIDI example is rendered and its file checked against the
// program that wrote it.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "midi_file.h"
#include "tool_error.h"
#include "tool_harness.h"

namespace {

using tooltest::Exists;
using tooltest::RunProgram;
using tooltest::RunTool;
using tooltest::TempDir;
using tooltest::ToolResult;
using tooltest::WriteText;
using vxhost::TimedMidi;
using Events = std::vector<std::pair<int64_t, int32_t>>;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// csvmidi: a MIDI file from its CSV text.
void CsvMidi(const std::string& csv, const std::string& mid, bool expand = false) {
    WriteText(mid + ".csv", csv);
    std::vector<std::string> args = {"csvmidi"};
    if (expand) args.push_back("-x");
    args.insert(args.end(), {mid + ".csv", mid});
    ASSERT_EQ(RunProgram(args).exit_code, 0) << csv;
}

std::vector<std::vector<std::string>> MidicsvRows(const std::string& mid) {
    const ToolResult listing = RunProgram({"midicsv", mid});
    EXPECT_EQ(listing.exit_code, 0) << mid;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(listing.out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> row;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, ',');) {
            const size_t a = f.find_first_not_of(' ');
            row.push_back(a == std::string::npos ? "" : f.substr(a));
        }
        rows.push_back(row);
    }
    return rows;
}

// midicsv's listing of a file: its channel messages as packed words, at the
// sample nearest their time. Ticks become seconds through the file's tempo
// changes (500000 microseconds per quarter note until the first); tracks
// merge in tick order, the lower track first at equal ticks. The time is
// summed exactly in tick-microseconds, and a time halfway between two
// samples goes to the even one.
Events MidicsvEvents(const std::string& mid, int rate) {
    int ppqn = 0;
    std::map<int64_t, int64_t> tempo = {{0, 500000}};
    std::vector<std::tuple<int64_t, int, int, int32_t>> events;  // tick, track, n, word
    const std::map<std::string, std::pair<int, int>> kinds = {
        // status, data bytes
        {"Note_off_c", {0x80, 2}},   {"Note_on_c", {0x90, 2}},
        {"Poly_aftertouch_c", {0xA0, 2}}, {"Control_c", {0xB0, 2}},
        {"Program_c", {0xC0, 1}},    {"Channel_aftertouch_c", {0xD0, 1}},
        {"Pitch_bend_c", {0xE0, -1}}};
    for (const auto& row : MidicsvRows(mid)) {
        if (row.size() < 3) continue;
        const int track = std::stoi(row[0]);
        const int64_t tick = std::stoll(row[1]);
        if (row[2] == "Header") ppqn = std::stoi(row[5]);
        if (row[2] == "Tempo") tempo[tick] = std::stoll(row[3]);
        const auto kind = kinds.find(row[2]);
        if (kind == kinds.end()) continue;
        int32_t word = kind->second.first | std::stoi(row[3]);
        if (kind->second.second == -1) {
            const int value = std::stoi(row[4]);
            word |= (value & 0x7F) << 8 | (value >> 7) << 16;
        } else {
            for (int i = 0; i < kind->second.second; ++i) word |= std::stoi(row[4 + i]) << (8 * (i + 1));
        }
        events.emplace_back(tick, track, static_cast<int>(events.size()), word);
    }
    std::sort(events.begin(), events.end());
    Events out;
    for (const auto& [tick, track, n, word] : events) {
        int64_t tick_microseconds = 0;  // seconds * 1e6 * ppqn
        for (auto it = tempo.begin(); it != tempo.end() && it->first < tick; ++it) {
            const auto next = std::next(it);
            const int64_t until = next == tempo.end() ? tick : std::min(tick, next->first);
            tick_microseconds += (until - it->first) * it->second;
        }
        const int64_t whole = int64_t(1000000) * ppqn;
        const int64_t product = tick_microseconds * rate;
        int64_t sample = product / whole;
        const int64_t rest = product % whole;
        if (2 * rest > whole || (2 * rest == whole && sample % 2 == 1)) ++sample;
        out.push_back({sample, word});
    }
    return out;
}

Events Read(const std::string& mid, int rate) {
    Events out;
    for (const TimedMidi& m : vxtool::ReadMidiFile(mid, rate)) out.push_back({m.clock, m.message});
    return out;
}

// Format 1: a tempo track with two tempo changes, two note tracks on
// channels 1 and 3 that overlap in time.
const char kTwoTracksTempoChanges[] = R"(0, 0, Header, 1, 3, 480
1, 0, Start_track
1, 0, Tempo, 500000
1, 960, Tempo, 250000
1, 1500, Tempo, 1000000
1, 3000, End_track
2, 0, Start_track
2, 0, Note_on_c, 0, 60, 100
2, 480, Note_off_c, 0, 60, 0
2, 960, Note_on_c, 0, 64, 90
2, 1440, Pitch_bend_c, 0, 9000
2, 2000, Note_off_c, 0, 64, 0
2, 2000, End_track
3, 0, Start_track
3, 240, Note_on_c, 2, 40, 10
3, 960, Control_c, 2, 7, 99
3, 1700, Note_on_c, 2, 40, 0
3, 1700, End_track
0, 0, End_of_file
)";

// Format 0 with every channel message kind, and events a MIDI pin cannot
// carry (text, system exclusive), which are left out.
const char kFormat0AllKinds[] = R"(0, 0, Header, 0, 1, 96
1, 0, Start_track
1, 0, Title_t, "a tune"
1, 0, Program_c, 5, 17
1, 10, System_exclusive, 3, 1, 2, 3
1, 12, Channel_aftertouch_c, 5, 64
1, 20, Poly_aftertouch_c, 5, 61, 33
1, 30, Note_on_c, 15, 127, 127
1, 31, Pitch_bend_c, 15, 16383
1, 32, Pitch_bend_c, 15, 0
1, 40, Note_off_c, 15, 127, 64
1, 50, End_track
0, 0, End_of_file
)";

// Many messages of one status in a row: csvmidi writes them with running
// status unless told to expand it.
std::string RunningStatusCsv() {
    std::string csv = "0, 0, Header, 0, 1, 120\n1, 0, Start_track\n";
    for (int i = 0; i < 20; ++i) {
        csv += "1, " + std::to_string(i * 7) + ", Note_on_c, 9, " + std::to_string(36 + i) +
               ", " + std::to_string(1 + 6 * i) + "\n";
    }
    for (int i = 0; i < 20; ++i)
        csv += "1, " + std::to_string(200 + i) + ", Note_on_c, 9, " + std::to_string(36 + i) +
               ", 0\n";
    return csv + "1, 300, End_track\n0, 0, End_of_file\n";
}

TEST(MidiFileRead, FilesFromCsvmidiAsMidicsvListsThem) {
    TempDir dir;
    const struct {
        const char* name;
        std::string csv;
        size_t events;
    } cases[] = {{"two_tracks.mid", kTwoTracksTempoChanges, 8},
                 {"format0.mid", kFormat0AllKinds, 7},
                 {"running.mid", RunningStatusCsv(), 40}};
    for (const auto& c : cases) {
        const std::string mid = dir / c.name;
        CsvMidi(c.csv, mid);
        for (int rate : {44100, 48000, 22050}) {
            const Events expected = MidicsvEvents(mid, rate);
            EXPECT_EQ(expected.size(), c.events) << c.name;
            EXPECT_EQ(Read(mid, rate), expected) << c.name << " at " << rate;
        }
    }
    // The running status file is the smaller one, and reads the same as
    // its expanded twin.
    CsvMidi(RunningStatusCsv(), dir / "expanded.mid", true);
    EXPECT_LT(ReadAll(dir / "running.mid").size(), ReadAll(dir / "expanded.mid").size());
    EXPECT_EQ(Read(dir / "running.mid", 44100), Read(dir / "expanded.mid", 44100));
}

TEST(MidiFileRead, TimesByHand) {
    // 480 ticks per quarter note: 500000 us for ticks 0-960 (1 s), then
    // 250000 us for 960-1500 (0.28125 s), then 1000000 us: tick 1700 is at
    // 1.28125 + 200/480 s, tick 2000 at 1.28125 + 500/480 s.
    TempDir dir;
    CsvMidi(kTwoTracksTempoChanges, dir / "t.mid");
    const Events events = Read(dir / "t.mid", 48000);
    const Events expected = {{0, 0x643C90},      {12000, 0x0A2892}, {24000, 0x003C80},
                             {48000, 0x5A4090},  {48000, 0x6307B2}, {60000, 0x4628E0},
                             {81500, 0x002892},  {111500, 0x004080}};
    EXPECT_EQ(events, expected);
}

TEST(MidiFileRead, FileFromAbc2midi) {
    TempDir dir;
    WriteText(dir / "tune.abc",
              "X:1\nT:scale\nM:4/4\nL:1/8\nQ:1/4=100\nK:D\nDEFG ABcd|d2c2 B2A2|G4 F4|\n");
    ASSERT_EQ(RunProgram({"abc2midi", dir / "tune.abc", "-o", dir / "tune.mid", "-silent"}).exit_code, 0);
    const Events expected = MidicsvEvents(dir / "tune.mid", 44100);
    EXPECT_GE(expected.size(), 28u);  // 14 notes, on and off
    EXPECT_EQ(Read(dir / "tune.mid", 44100), expected);
}

TEST(MidiFileRead, RefusesWhatIsNotAMidiFile) {
    TempDir dir;
    WriteText(dir / "text.mid", "not a MIDI file at all");
    EXPECT_THROW(vxtool::ReadMidiFile(dir / "text.mid", 44100), vxtool::ToolError);
    EXPECT_THROW(vxtool::ReadMidiFile(dir / "missing.mid", 44100), vxtool::ToolError);
}

// A format-0 file at 96 ticks per quarter note holding one track.
std::string OneTrackFile(const std::string& events) {
    const std::string track = events + std::string("\x00\xFF\x2F\x00", 4);
    std::string file("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk", 18);
    for (int shift : {24, 16, 8, 0}) file += static_cast<char>((track.size() >> shift) & 0xFF);
    return file + track;
}

// After a meta, exclusive, escape or system message, data bytes need a
// status; escape events (F7) are skipped like exclusive ones; format 2 is
// refused.
TEST(MidiFileRead, EscapesSkippedDataAfterSystemMessagesRefused) {
    TempDir dir;
    const std::string note_on("\x00\x90\x3C\x64", 4);
    const char kNoStatus[] = "data without a status byte, and no running status to use";
    const struct {
        std::string events;
        const char* why;
    } kCases[] = {
        {note_on + std::string("\x00\xF0\x02\x7E\xF7\x00\x3C\x00", 8), kNoStatus},
        {note_on + std::string("\x00\xF7\x01\xF8\x00\x3C\x00", 7), kNoStatus},
        {note_on + std::string("\x00\xF3\x10\x00\x3C\x00", 6), kNoStatus},
        {note_on + std::string("\x00\xFF\x01\x01\x41\x00\x3C\x00", 8), kNoStatus},
        {note_on + std::string("\x00\xF0\x05\x7E\xF7", 5), "the track ends inside an event"},
    };
    std::string format_2 = OneTrackFile(note_on);
    format_2[9] = 2;
    WriteText(dir / "bad.mid", format_2);
    EXPECT_THROW(vxtool::ReadMidiFile(dir / "bad.mid", 44100), vxtool::ToolError);
    for (const auto& c : kCases) {
        WriteText(dir / "bad.mid", OneTrackFile(c.events));
        try {
            vxtool::ReadMidiFile(dir / "bad.mid", 44100);
            ADD_FAILURE() << "read: " << c.why;
        } catch (const vxtool::ToolError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
    // With a status of their own they are read, and running status goes on
    // after it; an escape event is left out.
    WriteText(dir / "good.mid",
              OneTrackFile(note_on + std::string("\x00\xF0\x02\x7E\xF7\x00\x80\x3C\x00"
                                                 "\x00\xFF\x01\x01\x41\x00\x80\x3E\x00"
                                                 "\x00\x3F\x00\x00\xF7\x01\xF8", 25)));
    EXPECT_EQ(Read(dir / "good.mid", 44100),
              (Events{{0, 0x643C90}, {0, 0x003C80}, {0, 0x003E80}, {0, 0x003F80}}));
}

// A header chunk longer than 6 bytes is read, the bytes past the sixth
// skipped (libsmf took 6 bytes only and leaked what it allocated when it
// refused a longer one): longer by one byte, and one holding a second
// header chunk and the track's events (the shape a long fuzz run found).
// A shorter one is refused.
TEST(MidiFileRead, HeaderChunksOfSixBytesOrMoreAreRead) {
    TempDir dir;
    const std::string events("\x00\x90\x3C\x64", 4);
    std::string one_more = OneTrackFile(events);
    one_more[7] = 7;
    one_more.insert(14, 1, '\0');
    std::string one_less = OneTrackFile(events);
    one_less[7] = 5;
    const std::string inner = OneTrackFile(events).substr(0, 14);
    const std::string track = OneTrackFile(events).substr(14);
    std::string nested = inner + inner + track.substr(8);
    nested[7] = static_cast<char>(nested.size() - 8);
    nested += track;
    for (const std::string& file : {one_more, nested}) {
        WriteText(dir / "long_header.mid", file);
        EXPECT_EQ(Read(dir / "long_header.mid", 44100), (Events{{0, 0x643C90}}));
    }
    WriteText(dir / "short_header.mid", one_less);
    try {
        vxtool::ReadMidiFile(dir / "short_header.mid", 44100);
        ADD_FAILURE() << "read a header chunk of 5 bytes";
    } catch (const vxtool::ToolError& e) {
        EXPECT_EQ(std::string(e.what()), dir / "short_header.mid" +
                                             ": not a standard MIDI file: a header chunk of 5 "
                                             "bytes (6 or more are needed)");
    }
}

// Files libsmf stopped the process on or read past its buffer on, from the
// fuzz corpus (see smf_test.cpp for the reader's table of them all): read,
// or refused with a ToolError naming the file.
TEST(MidiFileRead, CorpusFilesLibsmfFailedOn) {
    const std::string corpus = VX_MIDI_CORPUS_DIR;
    // Delta times of 0x0FFFFFFF past 2^31 ticks, tempo events between.
    EXPECT_EQ(Read(corpus + "/deltas_past_2_31.mid", 44100),
              (Events{{0, 0x643C90}, {1048156565695, 0x003C80}}));
    for (const char* name : {"tempo_length_0.mid", "tempo_length_1.mid"}) {
        try {
            vxtool::ReadMidiFile(corpus + "/" + name, 44100);
            ADD_FAILURE() << "read " << name;
        } catch (const vxtool::ToolError& e) {
            EXPECT_EQ(std::string(e.what()),
                      corpus + "/" + name +
                          ": not a standard MIDI file: track 1, the event at byte 22: a tempo "
                          "event whose length is not 3 bytes");
        }
    }
    // A message 2^29 ticks and more in (280800 s at 960 ticks per quarter
    // note), read at one sample a second.
    EXPECT_EQ(Read(corpus + "/message_past_2_29.mid", 1), (Events{{280800, 0x643C90}}));
    // A message beyond 2^53 samples: refused, naming its time.
    try {
        vxtool::ReadMidiFile(corpus + "/beyond_reach.mid", 44100);
        ADD_FAILURE() << "read beyond_reach.mid";
    } catch (const vxtool::ToolError& e) {
        EXPECT_EQ(std::string(e.what()),
                  corpus + "/beyond_reach.mid: track 1: a message at 207165569739.259949 s is "
                           "out of reach (beyond 9007199254740992 samples)");
    }
}

TEST(MidiFileRead, DamagedFilesAreRefusedNeverFatal) {
    // A good file cut short at every length, and with single bytes changed:
    // each is read or refused with a ToolError; none stops the process.
    TempDir dir;
    CsvMidi(kTwoTracksTempoChanges, dir / "good.mid");
    const std::string good = ReadAll(dir / "good.mid");
    std::vector<std::string> damaged;
    for (size_t n = 0; n < good.size(); ++n) damaged.push_back(good.substr(0, n));
    for (size_t at = 8; at < good.size(); ++at) {
        for (unsigned char b : {0x00, 0x7F, 0x80, 0xF0, 0xFF}) {
            std::string d = good;
            d[at] = static_cast<char>(b);
            damaged.push_back(d);
        }
    }
    size_t refused = 0;
    for (const std::string& d : damaged) {
        WriteText(dir / "d.mid", d);
        try {
            vxtool::ReadMidiFile(dir / "d.mid", 44100);
        } catch (const vxtool::ToolError&) {
            ++refused;
        }
    }
    EXPECT_GE(refused, 14u);  // at least every file cut inside its header
}

TEST(MidiFileWrite, MidicsvListsWhatWeWrote) {
    TempDir dir;
    const std::vector<TimedMidi> messages = {
        {5, 0x643C90},
        {0, 0x000AC3},    // written first: in time order
        {7, 0x0040F8},    // system message: left out
        {9, 0x00FF90},    // data byte above 0x7F: left out
        {9, 0x7F7FE1},
        {9, 0x4201D2},    // channel pressure has one data byte: left out
        {48000, 0x003C80},
    };
    vxtool::WriteMidiFile(dir / "out.mid", messages, 48000, 96000);
    std::vector<std::string> lines;
    for (const auto& row : MidicsvRows(dir / "out.mid")) {
        std::string line;
        for (const std::string& f : row) line += (line.empty() ? "" : ", ") + f;
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "0, 0, Header, 0, 1, 24000", "1, 0, Start_track",
                         "1, 0, Program_c, 3, 10", "1, 5, Note_on_c, 0, 60, 100",
                         "1, 9, Pitch_bend_c, 1, 16383", "1, 48000, Note_off_c, 0, 60, 0",
                         "1, 96000, End_track", "0, 0, End_of_file"}));
    // Read back by our reader at the same rate: the same clocks.
    EXPECT_EQ(Read(dir / "out.mid", 48000),
              (Events{{0, 0x000AC3}, {5, 0x643C90}, {9, 0x7F7FE1}, {48000, 0x003C80}}));
}

TEST(MidiFileWrite, OddRateGoesToTheNearestTick) {
    // 960 ticks per quarter note at 120 per minute: 1920 ticks a second.
    TempDir dir;
    vxtool::WriteMidiFile(dir / "odd.mid", {{0, 0x643C90}, {44101, 0x003C80}, {23, 0x003D90}},
                          44101, 44101);
    const auto rows = MidicsvRows(dir / "odd.mid");
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[0][5], "960");
    EXPECT_EQ(rows[3][1], "1");  // 23 samples = 1.0013 ticks
    EXPECT_EQ(rows[4][1], "1920");
}

std::string MelodyPatchFor(const std::string& mid) {
    return R"({"sample_rate": 48000, "block_size": 64, "length": {"seconds": 3},
      "instances": {"sel": {"module": "midi_merge_select.vxm"},
                    "keys": {"module": "midi_to_control.vxm"}},
      "wires": [["sel.MIDI Out", "keys.MIDI In"]],
      "inputs": {"sel.MIDI In A": {"midi": ")" + mid + R"("}},
      "record": ["sel.MIDI Out", "keys.Gate"]})";
}

TEST(MidiRender, FileInFileOut) {
    // Through midi_merge_select, which passes every message as it came: the
    // file written holds the input's messages at the input's times.
    TempDir dir;
    CsvMidi(kTwoTracksTempoChanges, dir / "in.mid");
    WriteText(dir / "patch.json", MelodyPatchFor("in.mid"));
    const ToolResult r =
        RunTool({"render", dir / "patch.json", "--modules", VX_MODULE_DIR, "-o", dir / "out"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + (dir / "out/sel.MIDI_Out.mid") + "\nwrote " +
                         (dir / "out/keys.Gate.wav") + "\n");
    EXPECT_EQ(MidicsvEvents(dir / "out/sel.MIDI_Out.mid", 48000),
              MidicsvEvents(dir / "in.mid", 48000));
    // One tick per sample.
    EXPECT_EQ(MidicsvRows(dir / "out/sel.MIDI_Out.mid")[0][5], "24000");
    // The gate follows channel 1's and channel 3's notes.
    const tooltest::Sound gate = tooltest::ReadWav(dir / "out/keys.Gate.wav");
    ASSERT_EQ(gate.samples.size(), 144000u);
    EXPECT_EQ(gate.samples[11999], 1.0f);   // note 60
    EXPECT_EQ(gate.samples[30000], 1.0f);   // note 40 still held
    EXPECT_EQ(gate.samples[111499], 1.0f);  // note 64 until 111500
    EXPECT_EQ(gate.samples[111500], 0.0f);
}

TEST(MidiRender, BadMidiInputs) {
    TempDir dir;
    CsvMidi(kTwoTracksTempoChanges, dir / "in.mid");
    WriteText(dir / "text.mid", "no");
    ASSERT_EQ(mkdir((dir / "folder.mid").c_str(), 0755), 0);
    const struct {
        const char* why;
        std::string inputs;
        const char* error_part;
    } cases[] = {
        {"not a MIDI pin", R"("keys.Gate": {"midi": "in.mid"})", "\"Gate\" is not a MIDI input"},
        {"missing file", R"("sel.MIDI In A": {"midi": "none.mid"})", "none.mid: cannot read"},
        {"not a MIDI file", R"("sel.MIDI In A": {"midi": "text.mid"})",
         "text.mid: not a standard MIDI file"},
        {"a folder", R"("sel.MIDI In A": {"midi": "folder.mid"})",
         "folder.mid: a folder, not a regular file"},
        {"two sources", R"("sel.MIDI In A": {"midi": "in.mid", "wav": "x.wav"})",
         "expected exactly one of"},
    };
    for (const auto& c : cases) {
        std::string patch = MelodyPatchFor("in.mid");
        const std::string from = R"("sel.MIDI In A": {"midi": "in.mid"})";
        patch.replace(patch.find(from), from.size(), c.inputs);
        WriteText(dir / "patch.json", patch);
        const ToolResult r = RunTool(
            {"render", dir / "patch.json", "--modules", VX_MODULE_DIR, "-o", dir / "out"});
        EXPECT_EQ(r.exit_code, 1) << c.why;
        EXPECT_NE(r.err.find(c.error_part), std::string::npos) << c.why << ": " << r.err;
        EXPECT_FALSE(Exists(dir / "out/keys.Gate.wav")) << c.why;
    }
}

// At one sample a second, a note 78 hours in: 539136000 ticks at 960 per
// quarter note (libsmf aborted saving a message 2^29 ticks or more in,
// leaving a temporary file and the folder). Passed through
// midi_merge_select, written and read back at the same sample.
TEST(MidiRender, MessagePast2To29TicksWrittenAndReadBack) {
    TempDir dir;
    WriteText(dir / "patch.json",
              R"({"sample_rate": 1, "block_size": 64, "length": {"samples": 280810},
      "instances": {"sel": {"module": "midi_merge_select.vxm"}},
      "inputs": {"sel.MIDI In A": {"midi": ")" +
                  std::string(VX_MIDI_CORPUS_DIR) + R"(/message_past_2_29.mid"}},
      "record": ["sel.MIDI Out"]})");
    const ToolResult r =
        RunTool({"render", dir / "patch.json", "--modules", VX_MODULE_DIR, "-o", dir / "out"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + (dir / "out/sel.MIDI_Out.mid") + "\n");
    EXPECT_EQ(Read(dir / "out/sel.MIDI_Out.mid", 1), (Events{{280800, 0x643C90}}));
    const auto rows = MidicsvRows(dir / "out/sel.MIDI_Out.mid");
    ASSERT_EQ(rows.size(), 7u);  // header, start, two bridges, the note, end, end of file
    EXPECT_EQ(rows[4], (std::vector<std::string>{"1", "539136000", "Note_on_c", "0", "60", "100"}));
    EXPECT_EQ(rows[5], (std::vector<std::string>{"1", "539155200", "End_track"}));
    // Written directly too, at every kind of rate.
    for (int rate : {1, 2, 44100, 44101, 192000}) {
        // 78 hours in, and a second later (a whole number of ticks at
        // every rate).
        const int64_t clock = int64_t(280800) * rate;
        const Events messages = {{clock, 0x643C90}, {clock + rate, 0x003C80}};
        vxtool::WriteMidiFile(dir / "w.mid", {{clock, 0x643C90}, {clock + rate, 0x003C80}}, rate,
                              clock + 2 * rate);
        EXPECT_EQ(Read(dir / "w.mid", rate), messages) << rate;
        // midicsv counts ticks in a signed 32-bit number: listed where they
        // stay below 2^31 (one tick a sample at 2 Hz; 1920 ticks a second
        // at 1 Hz).
        if (rate <= 2) {
            EXPECT_EQ(MidicsvEvents(dir / "w.mid", rate), messages) << rate;
        }
    }
}

// 100000 messages at one instant, more than an instance queues: the error
// names the file and the time.
TEST(MidiRender, FloodNamesTheFileAndTime) {
    TempDir dir;
    std::string events = std::string("\x60\x90\x3C\x64", 4);  // tick 96: 0.5 s
    for (int i = 0; i < 100000; ++i) events += std::string("\x00\x3C\x64", 3);
    WriteText(dir / "flood.mid", OneTrackFile(events));
    WriteText(dir / "patch.json", R"({"sample_rate": 48000, "block_size": 64,
      "length": {"seconds": 1},
      "instances": {"keys": {"module": "midi_to_control.vxm"}},
      "inputs": {"keys.MIDI In": {"midi": "flood.mid"}},
      "record": ["keys.Gate"]})");
    const ToolResult r =
        RunTool({"render", dir / "patch.json", "--modules", VX_MODULE_DIR, "-o", dir / "out"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "error: " + (dir / "patch.json") + ": rendering: " + (dir / "flood.mid") +
                         ": the message at 0.5 s (sample 24000) was not sent: instance 'keys': "
                         "MIDI not queued: instance 'keys' has 100000 events pending already\n");
    EXPECT_FALSE(Exists(dir / "out/keys.Gate.wav"));
}

TEST(MidiExample, MelodyFileIsWhatItsProgramWrites) {
    TempDir dir;
    ASSERT_EQ(RunProgram({MIDI_MELODY_WRITER, dir / "melody.mid"}).exit_code, 0);
    EXPECT_EQ(ReadAll(dir / "melody.mid"),
              ReadAll(std::string(VX_EXAMPLES_DIR) + "/midi_melody.mid"));
}

TEST(MidiExample, MelodyPatchRenders) {
    TempDir dir;
    const ToolResult r = RunTool({"render", std::string(VX_EXAMPLES_DIR) + "/midi_melody.json",
                                  "--modules", VX_MODULE_DIR, "-o", dir / "out"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const tooltest::Sound sound = tooltest::ReadWav(dir / "out/svf.Lowpass.wav");
    const tooltest::Sound gate = tooltest::ReadWav(dir / "out/keys.Gate.wav");
    const tooltest::Sound pitch = tooltest::ReadWav(dir / "out/keys.Pitch.wav");
    ASSERT_EQ(sound.samples.size(), gate.samples.size());
    ASSERT_EQ(sound.samples.size(), pitch.samples.size());
    // Sounding while a note is held; silent before the first (the
    // oscillator is not active yet).
    const auto rms = [&](size_t from, size_t n) {
        double sum = 0.0;
        for (size_t i = from; i < from + n; ++i) sum += double(sound.samples[i]) * sound.samples[i];
        return std::sqrt(sum / double(n));
    };
    const size_t first_note = 4410;  // 0.1 s
    EXPECT_EQ(gate.samples[first_note - 1], 0.0f);
    EXPECT_EQ(gate.samples[first_note + 100], 1.0f);
    EXPECT_GT(rms(first_note + 2000, 4000), 20.0 * rms(0, 4000));
    EXPECT_LT(rms(first_note + 2000, 4000), 1.0);
    // The first note is E5: 5 V + 7/12 V.
    EXPECT_NEAR(pitch.samples[first_note + 100] * 10.0, 5.0 + 7.0 / 12.0, 1e-5);
}

}  // namespace
