// `vxhost render <patch.json>`: builds the patch in a host, renders it
// offline and writes every recorded output as a mono 32-bit float WAV.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vxtool {

struct RenderOptions {
    std::string patch;    // the patch file
    std::string modules;  // --modules: where relative module paths are looked up first
                          // (then as module_search.h says)
    std::string output;   // -o: the output folder; empty: the patch's "output", else
                          // renders/<patch name>/ beside the patch
    bool progress_on_terminal = false;  // rewrite the progress line in place
    std::ostream* panel_out = nullptr;  // where "print_panel" lines go (none: not printed)
    // Denormals flushed to zero around process calls, as audio hosts do
    // (off with --keep-denormals).
    bool flush_denormals = true;
};

// Returns the paths written, in the order of the patch's "record". Throws
// ToolError with a one-line message naming the place; then no file has
// changed (output_files.h). Warnings (a WAV holding NaN, an output that is
// 0 for the whole render) go to progress.
std::vector<std::string> Render(const RenderOptions& options, std::ostream& progress);

}  // namespace vxtool
