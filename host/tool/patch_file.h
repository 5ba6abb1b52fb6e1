// The patch file that `vxhost render` reads: instances with pin settings,
// wires, audio inputs, the outputs to record, and the render's rate, block
// size and length. PatchFormatHelp() describes the format for users.
//
// LoadPatch checks the file's shape (fields, JSON types, ranges) and keeps,
// for every element, its place in the file ("wires[2]",
// "instances.svf.pins[\"Reso is\"]"), so that what the host refuses later
// can be reported at that place. Names of modules, pins and items are
// checked by the host when the patch is built (render.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vxtool {

// A pin setting as written: a number (volts, item value, integer), a text
// (item text, number text, text pin) or true/false.
struct PinSetting {
    std::string place;
    std::string pin;
    enum class Kind { Number, Text, Bool } kind = Kind::Number;
    double number = 0.0;
    std::string text;
    bool flag = false;
};

struct PatchInstance {
    std::string place;         // "instances.svf"
    std::string name;          // "svf"
    std::string module;        // as written in the file
    std::string module_place;  // "instances.svf.module"
    std::vector<PinSetting> pins;
    // "panel": panel pin values set from outside once the patch has started.
    std::vector<PinSetting> panel;
};

struct PatchWire {
    std::string place;  // "wires[0]"
    std::string from;   // "a.Out"
    std::string to;     // "b.In"
};

// Where the samples of an audio input, or the messages of a MIDI input,
// come from.
struct InputSource {
    enum class Kind { Wav, Saw, Noise, Midi } kind = Kind::Wav;
    std::string wav;     // Wav: the file as written
    std::string midi;    // Midi: the standard MIDI file as written
    double hz = 0.0;     // Saw: cycles per second
    double volts = 0.0;  // Saw, Noise: peak level in volts
    uint64_t seed = 1;   // Noise
};

struct PatchInput {
    std::string place;  // "inputs[\"svf.Signal\"]"
    std::string instance;
    std::string pin;
    InputSource source;
};

struct PatchRecord {
    std::string place;  // "record[1]"
    std::string instance;
    std::string pin;
};

struct Patch {
    std::string path;    // the patch file as given
    std::string folder;  // its folder ("." for a bare name)
    int32_t sample_rate = 44100;
    int32_t block_size = 64;
    int64_t length = 0;  // in samples
    std::vector<PatchInstance> instances;
    std::vector<PatchWire> wires;
    std::vector<PatchInput> inputs;
    std::vector<PatchRecord> records;
    // "print_panel": panel pins whose final values are printed on stdout
    // (with it, "record" may be left out).
    std::vector<PatchRecord> print_panel;
    std::string output;  // the "output" field as written; empty when absent
};

// A patch describes a few hundred instances at most, a few hundred KiB of
// text; a larger file is refused before it is read.
constexpr size_t kMaxPatchBytes = size_t(16) << 20;  // 16 MiB

// Reads and checks the patch file. Throws ToolError "<path>: <place>: <what>",
// "<path>: <n> bytes, more than a patch file may hold (16 MiB, 16777216
// bytes)", or "<path>: out of memory while reading the patch".
Patch LoadPatch(const std::string& path);

// A file the patch names (a WAV, a MIDI file, a file pin's value): a
// relative path is taken from the patch's folder.
std::string PatchRelative(const Patch& patch, const std::string& file);

// The format in words, for `vxhost render --help`.
const char* PatchFormatHelp();

}  // namespace vxtool
