// The patch file format, as `vxhost render --help` prints it. Keep it in
// step with patch_file.cpp and examples/README.md.
#include "patch_file.h"

namespace vxtool {

const char* PatchFormatHelp() {
    return R"(PATCH FILE (JSON)
  {
    "sample_rate": 44100,              optional, Hz (default 44100)
    "block_size": 256,                 optional, samples per block (default 64)
    "length": {"seconds": 2},          or {"samples": 88200}
    "instances": {
      "svf": {
        "module": "state_variable_filter.vxm",
        "pins": {"Pitch": 6.0, "Reso is": "Q", "Resonance": 2.0}
      }
    },
    "wires": [["osc.Out", "svf.Signal"]],     optional, output -> input
    "inputs": {                               optional, unwired audio inputs
      "svf.Signal": {"wav": "input.wav"}
    },
    "record": ["svf.Lowpass", "svf.Bandpass"],
    "print_panel": ["clamp.Output"],          optional, panel values to print
    "output": "renders"                       optional, the output folder
  }

  module   A deliverable (.vxm/.vxp). A relative path is looked up in the
           --modules folder first (when given), then in the patch's folder.
  pins     Values of inputs and settings by pin name (or "#N", N the pin's
           panel index in `vxhost info`): numbers in volts for audio and
           float pins, an item text or item value for choices, true/false
           for bools (and for no other type), text for text pins. An
           unwired audio input holds its value in every sample.
  wires    ["instance.pin", "instance.pin"], split at the first '.'.
  inputs   Feed an unwired audio input ("instance.pin") with one of:
             {"wav": "file.wav"}  a mono sound file at the patch's sample
                                  rate, relative to the patch's folder;
                                  samples as they are (1.0 = 10 V); after
                                  its end the input holds 0 V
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
           Panel pins "instance.pin" whose final values are printed on
           stdout as "instance.pin = value". With it, "record" may be
           left out.
  record   Audio pins to record, "instance.pin". Each is written as a mono
           32-bit float WAV (1.0 = 10 V) named "<instance>.<pin>.wav", with
           every character outside [A-Za-z0-9._-] replaced by '_'.
           A MIDI output is written as a standard MIDI file (format 0,
           "<instance>.<pin>.mid") of its channel messages; at an even
           rate up to 65534 Hz one tick is one sample (120 per minute,
           rate / 2 ticks per quarter note).
  output   Output folder, relative to the patch's folder; -o overrides it.
           Without either, files go next to the patch.

Recordings are kept in memory until the end: length x recorded outputs may
be at most 134217728 samples.

A bad patch gives one line "error: <patch>: <place>: <what>", exit status 1,
and no output file. Files are written under temporary names and renamed when
all are complete; each written path is printed as "wrote <path>".
)";
}

}  // namespace vxtool
