// The patch file format, as `vxhost render --help` prints it. Keep it in
// step with patch_file.cpp and examples/README.md.
#include "patch_file.h"

namespace vxtool {

// The returned pointer refers to a string literal, so it stays valid for the whole run and the
// caller must not free or modify it. Nothing in the text is computed: the defaults 44100, 64 and
// seed 1 repeat the initialisers of Patch and InputSource, and 16777216 repeats kMaxPatchBytes (16
// << 20). Changing one of those in patch_file.h leaves the help as it was, so both have to be
// edited together. The two forms of length agree at the default rate: 2 seconds * 44100 = 88200
// samples.
const char* PatchFormatHelp() {
    // In a raw string, quotes, line breaks and indentation are printed as typed, so the JSON needs
    // no escapes, and a C++ comment put inside would show up in the help. The first closing
    // parenthesis directly followed by a double quote ends the literal, so the text must not
    // contain that pair. Two figures to recheck when editing: 1073741811 samples * 4 bytes =
    // 4294967244, 52 bytes short of 4 GiB; and at 44100 Hz a quarter note of half a second has
    // 22050 ticks, hence one per sample. The rate must be even for rate / 2 to be whole, and 65534
    // / 2 = 32767 is the largest division a MIDI header holds.
    return R"(PATCH FILE (JSON), for example (it runs with the deliverables built so far):

{
  "sample_rate": 44100,
  "block_size": 256,
  "length": {"seconds": 2},
  "instances": {
    "svf": {"module": "state_variable_filter.vxm",
            "pins": {"Pitch": 6.0, "Reso is": "Q", "Resonance": 2.0}},
    "svf2": {"module": "state_variable_filter.vxm", "pins": {"Pitch": 4.0}},
    "clamp": {"module": "panel_clamp.vxm", "panel": {"Max": 2, "Input": 3.5}}
  },
  "inputs": {"svf.Signal": {"saw": {"hz": 110, "volts": 5}}},
  "wires": [["svf.Lowpass", "svf2.Signal"]],
  "record": ["svf.Bandpass", "svf2.Lowpass"],
  "print_panel": ["clamp.Output"]
}

  sample_rate, block_size
           Optional: Hz (default 44100); samples per block (default 64).
  length   {"seconds": 2} or {"samples": 88200}.
  instances
           Instance names (unique, without '.') and their module, with
           optional "pins" and "panel" values.
  module   A deliverable (.vxm/.vxp; the extension may be left out). A
           relative path is looked up in the --modules folder (when given),
           in the patch's folder, in the modules folder of the build vxhost
           belongs to, then in each folder of VXHOST_MODULES
           (colon-separated).
  pins     Values of inputs and settings by pin name (or "#N", N the pin's
           panel index in `vxhost info`): numbers in volts for audio and
           float pins, an item text or item value for choices, true/false
           for bools (and for no other type), text for text pins. An
           unwired audio input holds its value in every sample.
  wires    Optional: ["instance.pin", "instance.pin"], from an output to
           an input of the same type, split at the first '.'.
  inputs   Optional: feed an unwired audio input ("instance.pin"; an input
           is either wired or fed) with one of:
             {"wav": "file.wav"}  a mono sound file at the patch's sample
                                  rate, relative to the patch's folder;
                                  samples as they are (1.0 = 10 V); after
                                  its end the input holds 0 V; a file
                                  shorter than its header says is refused
             {"saw": {"hz": 110, "volts": 5}}     a rising saw, -5 V to +5 V
             {"noise": {"volts": 5, "seed": 1}}   white noise, -5 V to +5 V
                                                  (seed optional, default 1)
           or a MIDI input with the channel messages of a standard MIDI file:
             {"midi": "file.mid"}  every track, tempo changes applied, each
                                   message at the sample nearest its time;
                                   relative to the patch's folder
  panel    Per instance, next to "pins": {"Input": 1.5} sets panel pins
           from outside once the patch has started (the module is told);
           values as for pins, outputs included. Every panel side is
           created and initialised as new before any value is set.
  print_panel
           Optional: panel pins "instance.pin" whose final values are printed on
           stdout as "instance.pin = value". With it, "record" may be
           left out.
  record   Audio pins to record, "instance.pin". Each is written as a mono
           32-bit float WAV (1.0 = 10 V) named "<instance>.<pin>.wav", with
           every character outside [A-Za-z0-9._-] replaced by '_'.
           A MIDI output is written as a standard MIDI file (format 0,
           "<instance>.<pin>.mid") of its channel messages; at an even
           rate up to 65534 Hz one tick is one sample (120 per minute,
           rate / 2 ticks per quarter note).
  output   Optional: the output folder, relative to the patch's folder;
           -o overrides it. Without either, files go to renders/<name>/
           beside the patch, <name> being the patch's file name less .json
           (examples/midi_melody.json: examples/renders/midi_melody/).

Recorded audio is written as it is rendered; a WAV file holds at most
1073741811 samples (its sizes stop at 4 GiB), which bounds the length.

A patch file holds at most 16 MiB (16777216 bytes); a larger one is refused
before it is read. A bad patch gives one line "error: <patch>: <place>:
<what>", exit status 1, and changes no file. A key may stand once in an object; numbers for float
and audio pins must fit a float. Files are written under temporary names
and renamed when all are complete; each written path is printed as
"wrote <path>". While a render writes, its output folder is locked: a
second render into the same folder fails at once.
)";
}

}  // namespace vxtool
