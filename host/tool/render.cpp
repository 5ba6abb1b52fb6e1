#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>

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

// A relative sound file is taken from the patch's folder.
std::string PatchRelative(const Patch& patch, const std::string& file) {
    const fs::path path(file);
    if (path.is_absolute() || patch.folder == ".") return file;
    return (fs::path(patch.folder) / path).string();
}

// A WAV's samples for an input. Samples that are not numbers (NaN) or
// infinite are fed as they are (a module must cope with them), with a warning
// naming the file and the first such frame.
std::vector<float> ReadInputWav(const Patch& patch, const PatchInput& input,
                                std::ostream& warnings) {
    const std::string path = PatchRelative(patch, input.source.wav);
    const SoundFile sound = ReadSoundFile(path);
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
    return MidiFeed{input.instance, input.pin,
                    ReadMidiFile(PatchRelative(patch, input.source.midi), patch.sample_rate)};
}

// A recording as Build set it up: the pin's own name (the patch may have
// named it "#N") and the output file named after it; a MIDI output is
// written as a standard MIDI file.
struct Recording {
    std::string pin;
    std::string file;
    bool midi = false;
};

// Builds the patch: instances, wires, inputs, then pin values (so that a
// value given to a wired or fed input is refused), then the recordings, in
// the order of the patch's "record", each output file checked.
std::vector<Recording> Build(vxhost::Host& host, const Patch& patch,
                             const ModuleSearch& search, const OutputFiles& files,
                             std::ostream& warnings, std::vector<MidiFeed>& midi_feeds) {
    for (const PatchInstance& instance : patch.instances) {
        std::string path;
        At(patch, instance.module_place, [&] { path = search.Find(instance.module); });
        At(patch, instance.place, [&] { host.AddInstance(path, instance.name); });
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
               [&] { SetPatchValue(host, instance.name, setting, PinSide::Pins); });

    std::vector<Recording> recordings;
    std::map<std::string, std::string> taken;  // file name -> place
    for (const PatchRecord& record : patch.records) {
        At(patch, record.place, [&] {
            const vxhost::PinInfo& info = host.GetPin(record.instance, record.pin).info;
            const bool midi = info.IsMidi();
            if (midi)
                host.RecordMidi(record.instance, record.pin);
            else
                host.RecordOutput(record.instance, record.pin);
            const std::string& pin = info.name;
            const std::string file = midi ? MidiOutputFileName(record.instance, pin)
                                          : OutputFileName(record.instance, pin);
            const auto [it, added] = taken.emplace(file, record.place);
            if (!added)
                throw ToolError("\"" + file + "\" is written by " + it->second + " already");
            files.Check(file);
            recordings.push_back(Recording{pin, file, midi});
        });
    }
    return recordings;
}

std::string OutputFolder(const Patch& patch, const RenderOptions& options) {
    if (!options.output.empty()) return options.output;
    if (!patch.output.empty()) return PatchRelative(patch, patch.output);
    return PatchRelative(patch, "renders");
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
    const std::vector<Recording> recordings =
        Build(*host, patch, search, *files, progress_out, midi_feeds);
    // The host keeps every recorded sample in memory until the end, and this
    // is a 32-bit process: refuse what cannot fit rather than fail halfway.
    constexpr int64_t kMaxRecordedSamples = int64_t(1) << 27;  // 512 MB of floats
    if (!patch.records.empty() &&
        patch.length > kMaxRecordedSamples / int64_t(patch.records.size()))
        throw ToolError(patch.path + ": length: " + std::to_string(patch.length) + " samples x " +
                        std::to_string(patch.records.size()) +
                        " recorded outputs do not fit in memory (at most " +
                        std::to_string(kMaxRecordedSamples) + " samples in all)");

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
        }
    });
    progress.Finish();
    // Printed once the files are written, so that a failed render prints
    // nothing.
    std::ostringstream panel_lines;
    PrintPanelValues(*host, patch, at, panel_lines);

    At(patch, "output", [&] {
        for (size_t i = 0; i < recordings.size(); ++i) {
            if (recordings[i].midi) {
                WriteMidiFile(files->Reserve(recordings[i].file),
                              host->RecordedMidi(patch.records[i].instance, recordings[i].pin),
                              patch.sample_rate, patch.length, recordings[i].file);
                continue;
            }
            files->Write(recordings[i].file,
                         host->Recorded(patch.records[i].instance, recordings[i].pin),
                         patch.sample_rate);
        }
    });
    std::vector<std::string> written;
    At(patch, "output", [&] { written = files->Commit(); });
    for (size_t i = 0; i < recordings.size(); ++i) {
        if (recordings[i].midi) continue;
        const std::string& instance = patch.records[i].instance;
        const std::string warning = SilentOutputWarning(
            *host->FindInstance(instance), recordings[i].pin,
            host->Recorded(instance, recordings[i].pin));
        if (!warning.empty()) progress_out << warning << '\n';
    }
    if (options.panel_out != nullptr) *options.panel_out << panel_lines.str();
    return written;
}

}  // namespace vxtool
