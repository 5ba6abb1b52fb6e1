// The render's output files, written so that a render that fails, or is
// stopped by SIGINT, SIGTERM or SIGHUP, changes nothing:
// - before rendering, the output folder and every destination are checked
//   (a file where a folder must be, a folder or a FIFO where a file must be,
//   a name too long for the file system);
// - each file is written under a hidden temporary name in the output folder,
//   ".vxhost-<pid>-<n>.tmp" (the folder is created, with missing parents,
//   only then, and the temporaries that killed renders left in it, those of
//   processes that no longer exist, are removed); the folder is locked
//   (flock on the folder itself, no lock file) until the end, and a second
//   render into it fails at once; from then on those signals
//   are caught (stop_signals.h), and one that arrives ends the writing (or
//   the render, which asks between blocks while its files grow);
// - only when every file is complete are the temporaries renamed to their
//   names, the signals held back meanwhile, each destination checked again
//   before the first rename; a file they replace is kept aside until all are
//   renamed, and put back when a rename fails;
// - on any failure the temporaries and the folders this run created are
//   removed, and a caught signal then ends the process as it would have.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stop_signals.h"
#include "wav_io.h"

namespace vxtool {

// The name with every character outside [A-Za-z0-9._-] replaced by '_'
// (a pin name may hold spaces or '/'; the result never leaves the folder).
std::string SanitiseFileName(const std::string& name);

// "<instance>.<pin>.wav", sanitised.
std::string OutputFileName(const std::string& instance, const std::string& pin);
// "<instance>.<pin>.mid", sanitised as the WAV names are.
std::string MidiOutputFileName(const std::string& instance, const std::string& pin);

class OutputFiles {
public:
    // Checks that the folder is one or can be made (every part that exists
    // is a folder). Creates nothing. Throws ToolError naming the folder.
    explicit OutputFiles(std::string folder);
    // Unless committed: removes the temporaries and the folders it created.
    // Then lets a caught signal end the process.
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Checks, before anything is rendered, that file_name can be written in
    // the folder. Throws ToolError naming the path.
    void Check(const std::string& file_name) const;
    // Starts a mono 32-bit float WAV under a temporary name that will become
    // file_name, for samples appended as they are rendered; it is finished
    // before Commit. Throws ToolError.
    std::unique_ptr<FloatWavWriter> StartWav(const std::string& file_name,
                                             int32_t sample_rate);
    // Writes a whole mono 32-bit float WAV as StartWav does. Throws ToolError.
    void Write(const std::string& file_name, const std::vector<float>& samples,
               int32_t sample_rate);
    // Creates the temporary that will become file_name and returns its path,
    // for a writer that opens files by name (it overwrites the empty file).
    // Throws ToolError.
    std::string Reserve(const std::string& file_name);
    // Renames every temporary to its final name; returns the final paths in
    // the order written. Throws ToolError, having changed nothing.
    std::vector<std::string> Commit();
    // Unless committed: removes the temporaries and the folders it created
    // (what the destructor does, for a program that ends without it).
    void Discard();
    // Throws ToolError "stopped by <signal>" when one of the caught signals
    // arrived since the first file was created: a long render asks between
    // blocks.
    void ThrowIfSignalled() const;

private:
    struct File {
        std::string temporary;
        std::string final;
        std::string kept;  // the earlier file at final, while renaming
    };
    // Creates file_name's temporary, adds it to the set and returns its
    // descriptor, open for writing.
    int Create(const std::string& file_name);
    void CreateFolder();
    // Takes the folder's lock, or throws ToolError.
    void Lock();
    std::string Path(const std::string& file_name) const;

    std::string m_folder;
    std::vector<std::string> m_created;  // folders this run made, outermost first
    std::vector<File> m_files;
    bool m_committed = false;
    int m_lock = -1;                         // the folder, locked, from the first file on
    std::unique_ptr<StopSignals> m_signals;  // from the first file on
};

}  // namespace vxtool
