// Bad patches and bad files: each gives one error line naming the patch file
// and the place in it, exit status 1, and changes no file (no output, not
// even a temporary one or a folder, and an earlier output left as it was).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <ostream>

#include <gtest/gtest.h>

#include "tool_harness.h"

namespace tooltest {
namespace {

// What a case puts in the test folder before the render (beside the patch;
// "out" is the output folder the render is given).
enum class Made {
    Folder,        // an empty folder
    // Opening a FIFO for reading blocks until a writer comes, so a tool that simply opened it
    // would hang until RunProgram kills it after a minute.
    Fifo,          // a FIFO nobody writes into
    // Snapshot records the contents, so an output that was truncated or overwritten differs from
    // "earlier" and fails the comparison.
    Earlier,       // a regular file holding "earlier"
    // The expected error text of the "truncated WAV" row quotes both numbers, so they must change
    // together with WriteTruncatedWav.
    TruncatedWav,  // a float WAV whose header declares 1000 frames, 500 there
    // The test process holds the lock while the tool runs. An flock belongs to the open file
    // description, so the tool, opening the folder for itself, meets it as a foreign lock.
    Locked,        // a folder locked as a render writing into it locks it
};
// One thing to make, with path relative to the test folder. The entries of a row are made in
// order, and missing parent folders are added: for "out/f.Out.wav" followed by "out" as Locked,
// the first entry creates "out" and the second locks the folder that is already there.
struct Prepared {
    const char* path;
    Made what;
};

// One row of the table: a patch and what the single error line must say about it. The last two
// members have defaults, so a row can stop after expected. A row that needs a file-size limit but
// no prepared files has to write an empty {} in between.
struct BadPatch {
    // Also the source of the test's name, in which characters other than letters and digits become
    // '_'. Two rows must still differ after that, because gtest refuses duplicate names.
    const char* why;
    // Shorthands: @L@ a length of 64 samples, @F@ and @G@ fixture instances
    // "f" and "g", @R@ a record of "f.Out", @MIS@ the misbehaving fixture's
    // path (tests/fixtures/misbehaving_fixture.cpp), @LOADING@ the start of
    // the paths of the deliverables that misbehave while they are loaded
    // (tests/fixtures/loading_fixture.cpp).
    const char* patch;
    // Each fragment is searched for on its own, so neither their order nor the text between them
    // is checked. That lets a row leave out parts that change from run to run, such as the
    // temporary folder's path.
    std::vector<const char*> expected;  // substrings of the error line after the patch path
    std::vector<Prepared> prepared = {};
    // Handed to the tool as RLIMIT_FSIZE. The row that uses it asks for 100000 samples, which at 4
    // bytes each take 400000 bytes, well beyond its limit of 100000.
    size_t file_size_limit = 0;  // bytes a file may grow to (ulimit -f); 0: no limit
};

// gtest finds this function by argument-dependent lookup, so it must stay in the namespace of
// BadPatch. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BadPatch& c, std::ostream* os) { *os << c.why; }

// Replaces the shorthands in a patch text. The text is taken by value and edited in place, so the
// literals in the table stay as written. A marker that is not in the list below is left in the
// text without any error.
std::string Expand(std::string text) {
    // The closing '@' is part of each key, so @L@ does not match the start of @LONG@ or @LOADING@,
    // and @DEEP@ does not match @DEEP63@. The order of the entries therefore does not matter. The
    // lengths belong to rows of the table: 63 brackets inside the top-level object make 64 levels,
    // 64 make 65, and a name of 300 letters plus ".Out.wav" gives the 308 bytes quoted in the
    // error for a file name that is too long.
    const std::pair<const char*, std::string> shorthands[] = {
        {"@L@", R"("length": {"samples": 64})"},
        {"@F@", R"("f": {"module": ")" + FixturePath() + "\"}"},
        {"@G@", R"("g": {"module": ")" + FixturePath() + "\"}"},
        {"@R@", R"("record": ["f.Out"])"},
        {"@LONG@", std::string(300, 'a')},
        {"@DEEP63@", std::string(63, '[') + std::string(63, ']')},
        {"@DEEP64@", std::string(64, '[')},
        {"@DEEP@", std::string(100000, '[')},
        {"@MIS@", std::string(VX_FIXTURE_DIR) + "/misbehaving_fixture.vxm"},
        {"@LOADING@", std::string(VX_FIXTURE_DIR) + "/loading/loading_"},
    };
    // The search starts from the beginning after each replacement and ends when the key is gone,
    // so a key that occurs twice, like @F@ in the "instance name twice" row, is replaced in both
    // places. A value must not contain its own key, or this loop would not end.
    for (const auto& [key, value] : shorthands)
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, std::strlen(key), value);
    // @FIXTURE@ is still in the text at this point; the parameterized test replaces it itself.
    return text;
}

// Each row should hold one fault, and be correct in what is checked before it, because the test
// accepts exactly one error line and looks for that fault's place in it. Rows do not depend on
// each other: each runs in a folder of its own. They may name garbage.wav, stereo.wav and
// slow.wav, which the test writes for each case, while missing.wav and nope.vxm must stay absent.
// A new shorthand has to be added to Expand as well.
const BadPatch kCases[] = {
    // The file itself.
    {"malformed JSON", R"({@L@, "instances": )", {"malformed JSON", "line 1"}},
    {"not an object", "[1, 2]", {"top level: expected an object"}},
    // 64 levels, the top level counted, are read; the 65th is refused where
    // it opens, before the rest of the file is read.
    {"nested 64 levels", R"({@L@, "x": @DEEP63@})", {"x: unknown"}},
    {"nested 65 levels", R"({@L@, "x": @DEEP64@)",
     {"x" "[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]"
      "[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]"
      "[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]: nested deeper than 64 levels"}},
    {"nested 100,000 levels", R"({"x": @DEEP@)", {"nested deeper than 64 levels"}},
    {"misspelt field", R"({@L@, "instances": {@F@}, @R@, "instance": {}})",
     {"instance: unknown field"}},
    {"no length", R"({"instances": {@F@}, @R@})", {"length: missing"}},
    {"no instances", R"({@L@, @R@})", {"instances: missing"}},
    {"no record", R"({@L@, "instances": {@F@}})", {"record: missing"}},
    {"empty record", R"({@L@, "instances": {@F@}, "record": []})", {"record: nothing to record"}},
    {"two lengths", R"({"length": {"samples": 64, "seconds": 1}, "instances": {@F@}, @R@})",
     {"length: expected exactly one"}},
    {"zero samples", R"({"length": {"samples": 0}, "instances": {@F@}, @R@})",
     {"length.samples: expected a whole number"}},
    // A WAV's sizes are 32-bit words: 58 header bytes + 4 per sample, its
    // RIFF size (all but 8 bytes) at most 0xFFFFFFFF: (2^32 - 1 - 50) / 4.
    {"too long for a WAV", R"({"length": {"samples": 1073741812}, "instances": {@F@},
         "record": ["f.Out", "f.In"]})",
     {"length: 1073741812 samples do not fit in a WAV file (at most 1073741811 samples"}},
    // The largest length a WAV holds passes on to the next step that can fail
    // before rendering (a panel value), whose error this is.
    {"largest WAV length",
     R"({"length": {"samples": 1073741811},
         "instances": {"f": {"module": "@FIXTURE@", "panel": {"Gain": 1e308}}}, @R@})",
     {"instances.f.panel.Gain: ", "1e+308 is beyond its range"}},
    {"rate as text", R"({"sample_rate": "fast", @L@, "instances": {@F@}, @R@})",
     {"sample_rate: expected a whole number"}},
    {"block size 0", R"({"block_size": 0, @L@, "instances": {@F@}, @R@})",
     {"block_size: expected a whole number"}},
    // Instances.
    {"no module field", R"({@L@, "instances": {"f": {"pins": {}}}, @R@})",
     {"instances.f.module: missing"}},
    {"unknown deliverable", R"({@L@, "instances": {"f": {"module": "nope.vxm"}}, @R@})",
     {"instances.f.module: \"nope.vxm\" not found"}},
    {"not a deliverable", R"({@L@, "instances": {"f": {"module": "garbage.wav"}}, @R@})",
     {"instances.f: ", "garbage.wav", "cannot load"}},
    {"instance name with a dot",
     R"({@L@, "instances": {"a.b": {"module": "garbage.wav"}}, "record": ["a.b.Out"]})",
     {"instances[\"a.b\"]: "}},
    // Pin values.
    {"unknown pin", R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Gian": 1}}}, @R@})",
     {"instances.f.pins.Gian: ", "no pin 'Gian'"}},
    {"unknown item",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Mode": "Quarter"}}}, @R@})",
     {"instances.f.pins.Mode: ", "'Quarter' is not an item"}},
    {"choice value not in the list",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Mode": 3}}}, @R@})",
     {"instances.f.pins.Mode: ", "3 is not an item value of 'Off,On,Half=5'"}},
    {"choice value text not in the list",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Mode": "4"}}}, @R@})",
     {"instances.f.pins.Mode: ", "'4' is not an item of 'Off,On,Half=5'"}},
    {"choice value not whole",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Mode": 0.5}}}, @R@})",
     {"instances.f.pins.Mode: ", "0.5 is not an item value"}},
    {"text for a number",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Gain": "loud"}}}, @R@})",
     {"instances.f.pins.Gain: ", "'loud' is not a number"}},
    {"true for a float pin",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Gain": true}}}, @R@})",
     {"instances.f.pins.Gain: ", "true/false is for bool pins, not for float pins"}},
    {"false for a text pin",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Name": false}}}, @R@})",
     {"instances.f.pins.Name: ", "true/false is for bool pins, not for text pins"}},
    {"list as a value",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Gain": [1]}}}, @R@})",
     {"instances.f.pins.Gain: expected a number, a text or true/false"}},
    {"value for an output",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Out": 1}}}, @R@})",
     {"instances.f.pins.Out: ", "an output takes no value"}},
    {"value for a wired input",
     R"({@L@, "instances": {@F@, "g": {"module": "@FIXTURE@", "pins": {"In": 1}}},
         "wires": [["f.Out", "g.In"]], @R@})",
     {"instances.g.pins.In: ", "wired"}},
    {"pin name with a space", R"({@L@, "instances": {"f": {"module": "@FIXTURE@",
         "pins": {"Extra  In": 1}}}, @R@})",
     {"instances.f.pins[\"Extra  In\"]: ", "no pin 'Extra  In'"}},
    // Wires.
    {"wire to an unknown pin", R"({@L@, "instances": {@F@, @G@}, "wires": [["f.Out", "g.Signa"]], @R@})",
     {"wires[0]: ", "no pin 'Signa'"}},
    {"wire from an unknown instance", R"({@L@, "instances": {@F@}, "wires": [["h.Out", "f.In"]], @R@})",
     {"wires[0]: ", "no instance 'h'"}},
    {"wire from an input", R"({@L@, "instances": {@F@, @G@}, "wires": [["f.In", "g.In"]], @R@})",
     {"wires[0]: ", "'In' is not an output"}},
    {"wire between types", R"({@L@, "instances": {@F@, @G@}, "wires": [["f.Out", "g.Gain"]], @R@})",
     {"wires[0]: ", "types differ"}},
    {"wiring cycle",
     R"({@L@, "instances": {@F@, @G@}, "wires": [["f.Out", "g.In"], ["g.Out", "f.In"]], @R@})",
     {"wires[1]: ", "cycle"}},
    {"wire of one end", R"({@L@, "instances": {@F@}, "wires": [["f.Out"]], @R@})",
     {"wires[0]: expected [\"instance.output\", \"instance.input\"]"}},
    {"wire end without a dot", R"({@L@, "instances": {@F@, @G@}, "wires": [["fOut", "g.In"]], @R@})",
     {"wires[0]: ", "'fOut' is not 'instance.pin'"}},
    // Inputs.
    {"missing WAV", R"({@L@, "instances": {@F@}, "inputs": {"f.In": {"wav": "missing.wav"}}, @R@})",
     {"inputs[\"f.In\"]: ", "missing.wav", "cannot read"}},
    {"not a WAV", R"({@L@, "instances": {@F@}, "inputs": {"f.In": {"wav": "garbage.wav"}}, @R@})",
     {"inputs[\"f.In\"]: ", "garbage.wav", "cannot read"}},
    {"stereo WAV", R"({@L@, "instances": {@F@}, "inputs": {"f.In": {"wav": "stereo.wav"}}, @R@})",
     {"inputs[\"f.In\"]: ", "\"stereo.wav\" has 2 channels"}},
    {"WAV at another rate", R"({"sample_rate": 48000, @L@, "instances": {@F@},
         "inputs": {"f.In": {"wav": "slow.wav"}}, @R@})",
     {"inputs[\"f.In\"]: ", "22050 Hz"}},
    {"input into an output",
     R"({@L@, "instances": {@F@}, "inputs": {"f.Out": {"saw": {"hz": 1, "volts": 1}}}, @R@})",
     {"inputs[\"f.Out\"]: ", "not an audio input"}},
    {"input into a float pin",
     R"({@L@, "instances": {@F@}, "inputs": {"f.Gain": {"noise": {"volts": 1}}}, @R@})",
     {"inputs[\"f.Gain\"]: ", "not an audio input"}},
    {"input into a wired input", R"({@L@, "instances": {@F@, @G@}, "wires": [["f.Out", "g.In"]],
         "inputs": {"g.In": {"noise": {"volts": 1}}}, @R@})",
     {"inputs[\"g.In\"]: ", "wired"}},
    {"unknown source", R"({@L@, "instances": {@F@}, "inputs": {"f.In": {"sine": {}}}, @R@})",
     {"inputs[\"f.In\"].sine: unknown field"}},
    {"saw at 0 Hz",
     R"({@L@, "instances": {@F@}, "inputs": {"f.In": {"saw": {"hz": 0, "volts": 1}}}, @R@})",
     {"inputs[\"f.In\"].saw.hz: must be above 0"}},
    {"noise without a level", R"({@L@, "instances": {@F@}, "inputs": {"f.In": {"noise": {}}}, @R@})",
     {"inputs[\"f.In\"].noise.volts: missing"}},
    {"input name without a dot",
     R"({@L@, "instances": {@F@}, "inputs": {"fIn": {"noise": {"volts": 1}}}, @R@})",
     {"inputs.fIn: \"fIn\" is not \"instance.pin\""}},
    // Recordings.
    {"record an unknown pin", R"({@L@, "instances": {@F@}, "record": ["f.Out", "f.Nope"]})",
     {"record[1]: ", "no pin 'Nope'"}},
    {"record a float pin", R"({@L@, "instances": {@F@}, "record": ["f.Gain"]})",
     {"record[0]: ", "not an audio pin"}},
    {"record one file twice", R"({@L@, "instances": {@F@}, "record": ["f.Out", "f.#2"]})",
     {"record[1]: ", "\"f.Out.wav\" is written by record[0] already"}},
    // Keys and names.
    {"instance name twice", R"({@L@, "instances": {@F@, @F@}, @R@})",
     {"instances.f: given twice in the same object"}},
    {"key twice", R"({@L@, @L@, "instances": {@F@}, @R@})", {"length: given twice"}},
    {"pin name twice",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Gain": 1, "Gain": 2}}}, @R@})",
     {"instances.f.pins.Gain: given twice"}},
    {"NUL in an instance name", R"({@L@, "instances": {"f\u0000x": {"module": "@FIXTURE@"}}, @R@})",
     {"instances[\"f\\u0000x\"]: a name may not hold control characters"}},
    {"NUL in a pin name",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Ga\u0000in": 1}}}, @R@})",
     {"instances.f.pins[\"Ga\\u0000in\"]: a name may not hold control characters"}},
    {"NUL in a text value",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Name": "a\u0000b"}}}, @R@})",
     {"instances.f.pins.Name: a text may not hold a NUL character"}},
    {"line feed in a record name", R"({@L@, "instances": {@F@}, "record": ["f.O\nut"]})",
     {"record[0]: a name may not hold control characters"}},
    // Numbers beyond what their place holds.
    {"sample rate beyond any number",
     R"({"sample_rate": 1e400, @L@, "instances": {@F@}, @R@})",
     {"sample_rate: 1e400 is beyond the range of numbers"}},
    {"wire beyond any number", R"({@L@, "instances": {@F@}, "wires": [-1e999], @R@})",
     {"wires[0]: -1e999 is beyond the range of numbers"}},
    {"float pin value beyond float",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Gain": 1e308}}}, @R@})",
     {"instances.f.pins.Gain: ", "1e+308 is beyond its range"}},
    {"audio pin value beyond float",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"In": -1e39}}}, @R@})",
     {"instances.f.pins.In: ", "-1e+39 is beyond its range"}},
    {"float pin text beyond float",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Gain": "1e308"}}}, @R@})",
     {"instances.f.pins.Gain: ", "1e+308 is beyond its range"}},
    {"panel value beyond float",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "panel": {"Gain": 1e308}}}, @R@})",
     {"instances.f.panel.Gain: ", "1e+308 is beyond its range"}},
    {"saw level beyond float",
     R"({@L@, "instances": {@F@}, "inputs": {"f.In": {"saw": {"hz": 1, "volts": 1e308}}}, @R@})",
     {"inputs[\"f.In\"].saw.volts: 1e+308 is beyond the range of a float"}},
    {"saw frequency beyond float",
     R"({@L@, "instances": {@F@}, "inputs": {"f.In": {"saw": {"hz": 1e308, "volts": 1}}}, @R@})",
     {"inputs[\"f.In\"].saw.hz: 1e+308 is beyond the range of a float"}},
    {"noise level beyond float",
     R"({@L@, "instances": {@F@}, "inputs": {"f.In": {"noise": {"volts": -1e300}}}, @R@})",
     {"inputs[\"f.In\"].noise.volts: -1e+300 is beyond the range of a float"}},
    // Files that are not what they should be.
    {"truncated WAV", R"({@L@, "instances": {@F@}, "inputs": {"f.In": {"wav": "cut.wav"}}, @R@})",
     {"inputs[\"f.In\"]: ", "cut.wav: truncated: its header declares 1000 frames, 500 could be read"},
     {{"cut.wav", Made::TruncatedWav}}},
    {"FIFO as a WAV", R"({@L@, "instances": {@F@}, "inputs": {"f.In": {"wav": "pipe.wav"}}, @R@})",
     {"inputs[\"f.In\"]: ", "pipe.wav: a FIFO, not a regular file"}, {{"pipe.wav", Made::Fifo}}},
    {"folder as a WAV", R"({@L@, "instances": {@F@}, "inputs": {"f.In": {"wav": "dir.wav"}}, @R@})",
     {"inputs[\"f.In\"]: ", "dir.wav: a folder, not a regular file"}, {{"dir.wav", Made::Folder}}},
    {"FIFO as a MIDI file",
     R"({@L@, "instances": {@F@}, "inputs": {"f.MIDI In": {"midi": "pipe.mid"}}, @R@})",
     {"inputs[\"f.MIDI In\"]: ", "pipe.mid: a FIFO, not a regular file"}, {{"pipe.mid", Made::Fifo}}},
    {"FIFO as a deliverable", R"({@L@, "instances": {"f": {"module": "pipe.vxm"}}, @R@})",
     {"instances.f.module: ", "pipe.vxm: a FIFO, not a regular file"}, {{"pipe.vxm", Made::Fifo}}},
    {"folder as a deliverable", R"({@L@, "instances": {"f": {"module": "dir.vxm"}}, @R@})",
     {"instances.f.module: ", "dir.vxm: a folder, not a regular file"}, {{"dir.vxm", Made::Folder}}},
    // Panel values to print that a pin does not have.
    {"print an audio output's panel value", R"({@L@, "instances": {@F@}, "print_panel": ["f.Out"]})",
     {"print_panel[0]: ", "pin 'Out' is an audio output (record it) and has no panel value"}},
    {"print a MIDI pin's panel value", R"({@L@, "instances": {@F@}, "print_panel": ["f.MIDI In"]})",
     {"print_panel[0]: ", "pin 'MIDI In' is a MIDI pin and has no panel value"}},
    // Destinations, all checked before rendering: the earlier output beside
    // the refused one stays as it was.
    {"folder at the second output's name",
     R"({@L@, "instances": {@F@}, "record": ["f.Out", "f.Extra In"]})",
     {"record[1]: ", "out/f.Extra_In.wav: a folder is in the way of the output file"},
     {{"out/f.Out.wav", Made::Earlier}, {"out/f.Extra_In.wav", Made::Folder}}},
    {"FIFO at an output's name", R"({@L@, "instances": {@F@}, @R@})",
     {"record[0]: ", "out/f.Out.wav: a FIFO is in the way of the output file"},
     {{"out/f.Out.wav", Made::Fifo}}},
    {"file at the output folder's name", R"({@L@, "instances": {@F@}, @R@})",
     {"output folder: ", "out: cannot be the output folder: a regular file is in the way"},
     {{"out", Made::Earlier}}},
    {"output folder another render is writing into", R"({@L@, "instances": {@F@}, @R@})",
     {"output: ", "out: another vxhost render is writing here"},
     {{"out/f.Out.wav", Made::Earlier}, {"out", Made::Locked}}},
    // An output that outgrows the file-size limit is a write error, not the
    // end of the process by SIGXFSZ.
    {"output beyond the file-size limit",
     R"({"length": {"samples": 100000}, "instances": {@F@}, @R@})",
     {"out/f.Out.wav: cannot write: File too large"}, {}, 100000},
    {"output file name too long",
     R"({@L@, "instances": {"@LONG@": {"module": "@FIXTURE@"}}, "record": ["@LONG@.Out"]})",
     {"record[0]: ", "file name too long (308 bytes; the file system takes at most"}},
    // Choice values beyond the 16 bits a choice holds.
    {"choice number beyond 16 bits",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Mode": 70000}}}, @R@})",
     {"instances.f.pins.Mode: ", "70000 is out of range for a choice (-32768 to 32767)"}},
    {"choice text beyond 16 bits",
     R"({@L@, "instances": {"f": {"module": "@FIXTURE@", "pins": {"Mode": "-40000"}}}, @R@})",
     {"instances.f.pins.Mode: ", "'-40000' is out of range for a choice"}},
    // Modules that misbehave while they run.
    {"module calls exit inside process",
     R"({@L@, "instances": {"m": {"module": "@MIS@", "pins": {"Misbehave": "Exit"}}},
         "record": ["m.Out"]})",
     {"instance 'm', in process: the module ended the program (exit)"}},
    // Modules that end the program while they are loaded.
    {"module calls exit in its library constructor",
     R"({@L@, "instances": {"m": {"module": "@LOADING@exit_in_constructor.vxm"}}, "record": ["m.Out"]})",
     {"instances.m: ", "loading_exit_in_constructor.vxm: exited while loading"}},
    {"module calls exit in getModuleProperties",
     R"({@L@, "instances": {"m": {"module": "@LOADING@exit_in_properties.vxm"}}, "record": ["m.Out"]})",
     {"instances.m: ", "loading_exit_in_properties.vxm: exited while loading"}},
    {"module calls exit in a thread of its own",
     R"({@L@, "instances": {"m": {"module": "@LOADING@exit_in_thread.vxm"}}, "record": ["m.Out"]})",
     {"instances.m: ", "loading_exit_in_thread.vxm: exited while loading"}},
    {"message to the panel of 2 GB",
     R"({@L@, "instances": {"m": {"module": "@MIS@", "pins": {"Misbehave": "Huge message"}}},
         "record": ["m.Out"]})",
     {"rendering: ", "instance 'm': HM_SEND_TO_GUI of 2147483632 bytes (at most 65536)"}},
    {"200000 future events in one call",
     R"({@L@, "instances": {"m": {"module": "@MIS@", "pins": {"Misbehave": "Event flood"}}},
         "record": ["m.Out"]})",
     {"rendering: ", "instance 'm': HM_ADD_EVENT: 100000 events pending already"}},
    {"status flood blamed on its sender",
     R"({@L@, "instances": {"m": {"module": "@MIS@", "pins": {"Misbehave": "Status flood"}},
         "n": {"module": "@MIS@"}}, "wires": [["m.Value Out", "n.Value In"]],
         "record": ["m.Out"]})",
     {"rendering: ", "instance 'm': status flood: instance 'n' has 100000 events pending"}},
};

// A float WAV of 1000 frames cut after 500: libsndfile alone would read it
// as a file of 500 frames.
void WriteTruncatedWav(const std::string& path) {
    // The complete file is written under a second name first, so that path itself only receives
    // the shortened bytes.
    const std::string full = path + ".full";
    WriteWav(full, std::vector<float>(1000, 0.25f), 44100);
    const std::string bytes = ReadText(full);
    // Removed so that the test folder holds just the file the row asked for.
    std::filesystem::remove(full);
    // Takes 500 * 4 = 2000 bytes off the end and leaves the header untouched, so it goes on
    // declaring 1000 frames. This counts on the samples being the last thing in the file: anything
    // stored after them would be cut first, and more than 500 frames would remain.
    WriteText(path, bytes.substr(0, bytes.size() - 500 * sizeof(float)));
}

// The locks a case holds on folders while the tool runs.
struct FolderLocks {
    // Closing the descriptor releases its flock. As a destructor this also runs when a failed
    // ASSERT leaves the test early, so no lock outlives its case.
    ~FolderLocks() {
        for (int fd : fds) close(fd);
    }
    // Owned by this struct. A copy would close the same descriptors a second time, which is why
    // Prepare takes the struct by reference.
    std::vector<int> fds;
};

// Returns void because the ASSERT macros need that. A failed ASSERT leaves this function and marks
// the test as failed, but the caller carries on with its next step.
void Prepare(const TempDir& dir, const Prepared& p, FolderLocks& locks) {
    const std::string path = dir / p.path;
    // Makes "out" for a path such as "out/f.Out.wav". For a plain name like "cut.wav" the parent
    // is the test folder, which exists, and the call does nothing.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    switch (p.what) {
    case Made::Folder: std::filesystem::create_directories(path); break;
    case Made::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; break;
    case Made::Earlier: WriteText(path, "earlier"); break;
    case Made::TruncatedWav: WriteTruncatedWav(path); break;
    case Made::Locked: {
        // Does nothing when an earlier entry of the same row has already made the folder.
        std::filesystem::create_directories(path);
        // flock needs an open descriptor, and a folder can be opened for reading only. O_DIRECTORY
        // makes the call fail if something other than a folder has this name.
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0) << path;
        // Stored before the lock is tried, so that the descriptor is closed even if the next
        // assertion leaves the function.
        locks.fds.push_back(fd);
        // LOCK_NB turns a lock held elsewhere into an immediate failure here instead of a wait
        // without end.
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << path;
        break;
    }
    }
}

// Adds nothing to gtest's base class; it gives the parameterized test its suite name and its
// BadPatch parameter.
class ToolBadPatch : public ::testing::TestWithParam<BadPatch> {};

// Runs one row: it writes the common files, the patch and the prepared obstacles, takes a
// snapshot, renders, and then checks status, output, error line and folder. The snapshot has to
// come after all preparation and before the run, since the last check attributes any difference to
// the tool.
TEST_P(ToolBadPatch, OneErrorLineAtThePlaceAndNoOutput) {
    const BadPatch& c = GetParam();
    TempDir dir;
    // These three files are there in each case, whether its patch names them or not. The patch
    // refers to them by bare name while the tool runs in the test's own working directory, so such
    // names have to be resolved from the patch file's folder.
    WriteText(dir / "garbage.wav", "this is not a sound file");
    // 128 samples in 2 channels make 64 frames, as many as @L@ asks for, so the channel count is
    // what stands out.
    WriteWav(dir / "stereo.wav", std::vector<float>(128, 0.1f), 44100, 2);
    // The row that reads this file sets a sample rate of 48000, and its expected error names the
    // 22050 Hz given here.
    WriteWav(dir / "slow.wav", std::vector<float>(64, 0.1f), 22050);
    std::string patch = Expand(c.patch);
    // 9 is the length of "@FIXTURE@". The path is put in after Expand, which does not know this
    // marker.
    for (size_t at; (at = patch.find("@FIXTURE@")) != std::string::npos;)
        patch.replace(at, 9, FixturePath());
    WriteText(dir / "patch.json", patch);
    // Declared after dir, so it is destroyed first: the locks are released before the folder is
    // removed.
    FolderLocks locks;
    for (const Prepared& p : c.prepared) Prepare(dir, p, locks);
    // Covers the patch, the common files and the prepared obstacles, with the contents of regular
    // files. "out" is missing from it unless the row made one.
    const std::vector<std::string> before = Snapshot(dir.Path());

    RunOptions options;
    options.file_size_limit = c.file_size_limit;
    const ToolResult r = RunTool({"render", dir / "patch.json", "-o", dir / "out"}, options);
    // Exactly 1, not just any failure: a tool ended by a signal would read as 128 plus the
    // signal's number, and one that could not be started as 126 or 127.
    EXPECT_EQ(r.exit_code, 1) << c.why;
    EXPECT_EQ(r.out, "") << c.why;
    const auto lines = Lines(r.err);
    // This must be an ASSERT, because with no line at all the accesses to lines[0] below would be
    // out of range.
    ASSERT_EQ(lines.size(), 1u) << c.why << ": " << r.err;
    const std::string head = "error: " + (dir / "patch.json") + ": ";
    // rfind with position 0 can match at the start only, which makes it a test for the prefix.
    ASSERT_EQ(lines[0].rfind(head, 0), 0u) << c.why << ": " << lines[0];
    // The prefix is cut off so that a fragment cannot be found in the patch file's own path.
    const std::string rest = lines[0].substr(head.size());
    for (const char* fragment : c.expected)
        EXPECT_NE(rest.find(fragment), std::string::npos) << c.why << ": " << rest;
    // An output folder or temporary file left behind shows up as an extra entry, and a changed
    // earlier output as different contents.
    EXPECT_EQ(Snapshot(dir.Path()), before) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolBadPatch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadPatch>& info) {
                             std::string name = info.param.why;
                             // gtest accepts letters, digits and underscores in a parameter's
                             // name, so "FIFO at an output's name" becomes
                             // "FIFO_at_an_output_s_name". The cast is needed because isalnum is
                             // undefined for negative values, which a plain char can have.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// An output file of the same name that is there before a failed render is
// left as it was.
TEST(ToolBadPatchOutput, FailedRenderKeepsAnEarlierFile) {
    TempDir dir;
    // This is the name that recording "f.Out" gives its file, so the earlier file sits where an
    // output of that name would go in this folder.
    WriteText(dir / "f.Out.wav", "earlier");
    // The fault is the input: missing.wav is not written, so the render has to fail although the
    // rest of the patch is in order.
    WriteText(dir / "patch.json", Expand(R"({@L@, "instances": {@F@},
        "inputs": {"f.In": {"wav": "missing.wav"}}, @R@})"));
    // Unlike the cases above, this run is given no -o, and no "out" folder is involved.
    const ToolResult r = RunTool({"render", dir / "patch.json"});
    EXPECT_EQ(r.exit_code, 1);
    // FolderNames sorts, so the expected names must be in sorted order too. The exact list catches
    // a removed file as well as a temporary one left beside the patch.
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"f.Out.wav", "patch.json"}));
}

}  // namespace
}  // namespace tooltest
