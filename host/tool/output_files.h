// The render's output files: each is written under a temporary name in the
// output folder and renamed to its own name only when every file has been
// written, so that a failed render leaves no partial file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxtool {

// The name with every character outside [A-Za-z0-9._-] replaced by '_'
// (a pin name may hold spaces or '/'; the result never leaves the folder).
std::string SanitiseFileName(const std::string& name);

// "<instance>.<pin>.wav", sanitised.
std::string OutputFileName(const std::string& instance, const std::string& pin);

class OutputFiles {
public:
    // Creates the folder (and its parents) when missing. Throws ToolError.
    explicit OutputFiles(std::string folder);
    // Removes the temporaries of an unfinished set.
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Writes a mono 32-bit float WAV under a temporary name that will become
    // file_name. Throws ToolError.
    void Write(const std::string& file_name, const std::vector<float>& samples,
               int32_t sample_rate);
    // Creates the temporary that will become file_name and returns its path,
    // for a writer that opens files by name (it overwrites the empty file).
    // Throws ToolError.
    std::string Reserve(const std::string& file_name);
    // Renames every temporary to its final name; returns the final paths in
    // the order written. Throws ToolError.
    std::vector<std::string> Commit();

private:
    struct File {
        std::string temporary;
        std::string final;
    };
    // Creates file_name's temporary, adds it to the set and returns its
    // descriptor, open for writing.
    int Create(const std::string& file_name);
    std::string m_folder;
    std::vector<File> m_files;
};

}  // namespace vxtool
