#include "list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "child_load.h"
#include "regular_file.h"
#include "tool_error.h"
#include "vx_host/config.h"
#include "vx_host/host_platform.h"
#include "vx_host/library.h"
#include "vx_host/printable_text.h"

namespace vxtool {

namespace fs = std::filesystem;

namespace {

// The line's text after the path, in the loader.
std::string Describe(const std::string& path) {
    // Message boxes the module shows while loaded go where a host sends them
    // (the platform keeps a reference to its configuration).
    const vxhost::HostConfig config;
    const vxhost::HostPlatform platform(config);
    const auto library = vxhost::Library::Load(path);
    const vxhost::ModuleIdentity& id = library->Identity();
    return "  name \"" + id.name + "\"  id \"" + id.id + "\"";
}

// "  error: <why>"; the message names the path first, which the line
// already starts with.
std::string ErrorRest(const std::string& path, std::string why) {
    if (why.compare(0, path.size() + 2, path + ": ") == 0) why.erase(0, path.size() + 2);
    return "  error: " + why;
}

}  // namespace

void PrintList(const std::string& folder, std::ostream& out) {
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (IsDeliverableName(it->path().string())) files.push_back(it->path());
    }
    if (error) throw ToolError(folder + ": cannot read the folder: " + error.message());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        out << vxhost::PrintableText(folder) << ": no deliverables (.vxm or .vxp files)\n";
        return;
    }

    // Only regular files are loaded (a FIFO would wait forever); the lines
    // of the others are known at once.
    std::vector<std::string> lines(files.size());
    std::vector<std::string> loaded;
    std::vector<size_t> line_of;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = files[i].string();
        const std::string not_regular = NotRegularReason(path);
        if (!not_regular.empty()) {
            lines[i] = path + ErrorRest(path, path + ": " + not_regular);
        } else {
            loaded.push_back(path);
            line_of.push_back(i);
        }
    }
    // Every line is printed as soon as it and those before it are known;
    // names, ids and messages come from the deliverables, paths from the
    // folder: all is escaped.
    size_t printed = 0;
    const auto print_known = [&](size_t upto) {
        for (; printed < upto; ++printed) out << vxhost::PrintableText(lines[printed]) << '\n';
        out.flush();
    };
    DescribeInChildren(loaded, &Describe, [&](size_t k, const ChildAnswer& answer) {
        const std::string& path = loaded[k];
        lines[line_of[k]] = path + (answer.answered ? answer.text : ErrorRest(path, answer.text));
        print_known(line_of[k] + 1);
    });
    print_known(files.size());
}

void PrintSearchList(const ModuleSearch& search, std::ostream& out) {
    for (const std::string& folder : search.Folders()) {
        try {
            PrintList(folder, out);
        } catch (const ToolError& e) {
            out << vxhost::PrintableText(e.what()) << '\n';
        }
    }
}

}  // namespace vxtool
