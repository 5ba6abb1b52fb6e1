#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "exit_guard.h"
#include "midi_feed.h"
#include "midi_file.h"
#include "module_search.h"
#include "output_files.h"
#include "panel_patch.h"
#include "patch_file.h"
#include "pin_setting.h"
#include "progress.h"
#include "signal_source.h"
#include "silent_output.h"
#include "tool_error.h"
#include "vx_host/enum_list.h"
#include "vx_host/error.h"
#include "vx_host/host.h"
#include "wav_io.h"

namespace vxtool {

namespace fs = std::filesystem;

namespace {

// Runs a step of building or rendering the patch; what the host or the tool
// refuses (HostError, ToolError: both runtime errors), and running out of
// memory, is reported at the element's place in the patch file.
template <typename Step>
void At(const Patch& patch, const std::string& place, Step&& step) {
    try {
        step();
    } catch (const std::runtime_error& e) {
        throw ToolError(patch.path + ": " + place + ": " + e.what());
    } catch (const std::bad_alloc&) {
        throw ToolError(patch.path + ": " + place + ": out of memory");
    }
}

// A WAV's samples for an input, as many as the render takes (the rest of the
// file is not read). Samples that are not numbers (NaN) or
// infinite are fed as they are (a module must cope with them), with a warning
// naming the file and the first such frame.
std::vector<float> ReadInputWav(const Patch& patch, const PatchInput& input,
                                std::ostream& warnings) {
    const std::string path = PatchRelative(patch, input.source.wav);
    const SoundFile sound = ReadSoundFile(path, patch.length);
    if (sound.channels != 1)
        throw ToolError("\"" + input.source.wav + "\" has " + std::to_string(sound.channels) +
                        " channels; an input takes a mono file");
    if (sound.sample_rate != patch.sample_rate)
        throw ToolError("\"" + input.source.wav + "\" has a sample rate of " +
                        std::to_string(sound.sample_rate) + " Hz, the patch " +
                        std::to_string(patch.sample_rate) + " Hz");
    for (size_t i = 0; i < sound.samples.size(); ++i) {
        if (!std::isfinite(sound.samples[i])) {
            warnings << "warning: " << path << ": frame " << i << " is "
                     << (std::isnan(sound.samples[i]) ? "not a number (NaN)" : "infinite")
                     << "; fed to " << input.instance << '.' << input.pin << " as it is\n";
            break;
        }
    }
    return sound.samples;
}

// A MIDI input fed from a standard MIDI file (relative to the patch's
// folder), its times at the patch's sample rate.
MidiFeed ReadMidiInput(vxhost::Host& host, const Patch& patch, const PatchInput& input) {
    const vxhost::PinInfo& info = host.GetPin(input.instance, input.pin).info;
    if (!info.IsMidi() || !info.IsInput() || !info.HasAudioSide())
        throw ToolError("\"" + input.pin + "\" is not a MIDI input");
    return ReadMidiFeed(input.instance, input.pin, PatchRelative(patch, input.source.midi),
                        patch.sample_rate);
}

// A recording as Build set it up: the instance, the pin's own name (the
// patch may have named it "#N") and the output file named after them; a MIDI output is
// written as a standard MIDI file at the end, an audio output streamed into
// its WAV block by block as it is rendered.
struct Recording {
    std::string instance;
    std::string pin;
    std::string file;
    bool midi = false;
    // Created once every file is checked, in the order of "record".
    std::unique_ptr<FloatWavWriter> wav;
    SilenceWatch silence;
    std::string midi_temporary;
};
// A deque: the host's sinks keep pointers to its elements.
using Recordings = std::deque<Recording>;

// Builds the patch: instances, wires, inputs, then pin values (so that a
// value given to a wired or fed input is refused), then the recordings, in
// the order of the patch's "record", each output file checked.
void Build(vxhost::Host& host, const Patch& patch, const ModuleSearch& search,
           const OutputFiles& files, std::ostream& warnings, std::vector<MidiFeed>& midi_feeds,
           Recordings& recordings) {
    for (const PatchInstance& instance : patch.instances) {
        std::string path;
        At(patch, instance.module_place, [&] { path = search.Find(instance.module); });
        At(patch, instance.place, [&] {
            const ExitWhileLoading loading(instance.place + ": " + path);
            host.AddInstance(path, instance.name);
        });
    }
    At(patch, "panels", [&] { OpenPanels(host); });
    for (const PatchWire& wire : patch.wires)
        At(patch, wire.place, [&] { host.Connect(wire.from, wire.to); });
    for (const PatchInput& input : patch.inputs) {
        At(patch, input.place, [&] {
            if (input.source.kind == InputSource::Kind::Midi)
                midi_feeds.push_back(ReadMidiInput(host, patch, input));
            else if (input.source.kind == InputSource::Kind::Wav)
                host.FeedInput(input.instance, input.pin, ReadInputWav(patch, input, warnings));
            else
                host.SetInputCallback(input.instance, input.pin,
                                      MakeSignal(input.source, patch.sample_rate));
        });
    }
    for (const PatchInstance& instance : patch.instances)
        for (const PinSetting& setting : instance.pins)
            At(patch, setting.place,
               [&] {
                   SetPatchValue(host, instance.name,
                                 ResolveFilePin(host, instance.name, setting, patch, warnings),
                                 PinSide::Pins);
               });

    std::map<std::string, std::string> taken;  // file name -> place
    for (const PatchRecord& record : patch.records) {
        At(patch, record.place, [&] {
            const vxhost::PinInfo& info = host.GetPin(record.instance, record.pin).info;
            Recording& r = recordings.emplace_back();
            r.midi = info.IsMidi();
            if (r.midi)
                host.RecordMidi(record.instance, record.pin);
            else
                host.StreamOutput(record.instance, record.pin,
                                  [&r](const float* samples, int32_t frames) {
                                      r.wav->Append(samples, static_cast<size_t>(frames));
                                      r.silence.Add(samples, static_cast<size_t>(frames));
                                  });
            r.instance = record.instance;
            r.pin = info.name;
            r.file = r.midi ? MidiOutputFileName(r.instance, r.pin)
                            : OutputFileName(r.instance, r.pin);
            const auto [it, added] = taken.emplace(r.file, record.place);
            if (!added)
                throw ToolError("\"" + r.file + "\" is written by " + it->second + " already");
            files.Check(r.file);
        });
    }
}

// The patch's name: its file name less ".json", so that the patches of one
// folder render into folders of their own. A name that would be "", "." or
// ".." (the patches ".json", "..json", "...json") stays the whole file name:
// the folder made of it is always one level inside renders/.
std::string PatchName(const Patch& patch) {
    const std::string file = fs::path(patch.path).filename().string();
    const std::string suffix = ".json";
    if (file.size() <= suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
        return file;
    const std::string name = file.substr(0, file.size() - suffix.size());
    return name == "." || name == ".." ? file : name;
}

// -o, else the patch's "output" (relative to the patch), else
// renders/<patch name>/ beside the patch.
std::string OutputFolder(const Patch& patch, const RenderOptions& options) {
    if (!options.output.empty()) return options.output;
    if (!patch.output.empty()) return PatchRelative(patch, patch.output);
    return PatchRelative(patch, (fs::path("renders") / PatchName(patch)).string());
}

}  // namespace

std::vector<std::string> Render(const RenderOptions& options, std::ostream& progress_out) {
    const Patch patch = LoadPatch(options.patch);

    vxhost::HostConfig config;
    config.sample_rate = static_cast<float>(patch.sample_rate);
    config.block_size = patch.block_size;
    config.record_transcript = false;  // it would grow with every block
    config.flush_denormals = options.flush_denormals;
    std::unique_ptr<vxhost::Host> host;
    At(patch, "host", [&] { host = std::make_unique<vxhost::Host>(config); });
    const ModuleSearch search(options.modules, patch.folder, std::getenv("VXHOST_MODULES"));
    std::unique_ptr<OutputFiles> files;
    At(patch, "output folder",
       [&] { files = std::make_unique<OutputFiles>(OutputFolder(patch, options)); });
    std::vector<MidiFeed> midi_feeds;
    Recordings recordings;
    Build(*host, patch, search, *files, progress_out, midi_feeds, recordings);
    WiredSilence wired;
    wired.Watch(*host);
    // The WAVs are streamed to disk, so any length fits in memory; but a WAV's
    // sizes are 32-bit words: refuse what it cannot hold rather than fail
    // halfway.
    const bool any_wav = std::any_of(recordings.begin(), recordings.end(),
                                     [](const Recording& r) { return !r.midi; });
    if (any_wav && patch.length > FloatWavWriter::kMaxFrames)
        throw ToolError(patch.path + ": length: " + std::to_string(patch.length) +
                        " samples do not fit in a WAV file (at most " +
                        std::to_string(FloatWavWriter::kMaxFrames) +
                        " samples: the format's sizes stop at 4 GiB)");
    At(patch, "output", [&] {
        for (Recording& r : recordings) {
            if (r.midi)
                r.midi_temporary = files->Reserve(r.file);
            else
                r.wav = files->StartWav(r.file, patch.sample_rate);
        }
    });
    // A module that calls exit while rendering leaves no file either.
    const ExitCleanup remove_files([&files] { files->Discard(); });

    // Whole blocks of about a tenth of a second between progress checks.
    const int64_t blocks = std::max<int64_t>(1, patch.sample_rate / 10 / patch.block_size);
    const int64_t chunk = blocks * patch.block_size;
    Progress progress(progress_out, options.progress_on_terminal, patch.length,
                      patch.sample_rate);
    const AtPlace at = [&](const std::string& place, const std::function<void()>& step) {
        At(patch, place, step);
    };
    At(patch, "start", [&] { host->Start(); });
    const int64_t start_clock = host->Clock();
    ApplyPanelSettings(*host, patch, at);
    At(patch, "rendering", [&] {
        for (int64_t done = 0; done < patch.length;) {
            const int64_t n = std::min(chunk, patch.length - done);
            SendMidiBefore(*host, midi_feeds, start_clock, done + n);
            host->Run(n);
            done += n;
            progress.Update(done);
            files->ThrowIfSignalled();
        }
    });
    progress.Finish();
    // Printed once the files are written, so that a failed render prints
    // nothing.
    std::ostringstream panel_lines;
    PrintPanelValues(*host, patch, at, panel_lines);

    At(patch, "output", [&] {
        for (Recording& r : recordings) {
            if (r.midi)
                WriteMidiFile(r.midi_temporary, host->RecordedMidi(r.instance, r.pin),
                              patch.sample_rate, patch.length, r.file);
            else
                r.wav->Finish();
        }
    });
    std::vector<std::string> written;
    At(patch, "output", [&] { written = files->Commit(); });
    for (const Recording& r : recordings) {
        if (r.midi) continue;
        const std::string warning =
            SilentOutputWarning(host->GetInstance(r.instance), r.pin, r.silence, wired);
        if (!warning.empty()) progress_out << warning << '\n';
    }
    if (options.panel_out != nullptr) *options.panel_out << panel_lines.str();
    return written;
}

}  // namespace vxtool
