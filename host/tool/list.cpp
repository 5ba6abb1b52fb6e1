#include "list.h"

#include <algorithm>
#include <stdexcept>
#include <filesystem>
#include <system_error>
#include <vector>

#include "child_load.h"
#include "regular_file.h"
#include "tool_error.h"
#include "vx_host/error.h"
#include "vx_host/library.h"

namespace vxtool {

namespace fs = std::filesystem;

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
        out << folder << ": no deliverables (.vxm or .vxp files)\n";
        return;
    }

    for (const fs::path& file : files) {
        const std::string path = file.string();
        // Only regular files are opened: loading a FIFO would wait forever.
        const std::string not_regular = NotRegularReason(path);
        if (!not_regular.empty()) {
            out << path << "  error: " << not_regular << '\n';
            continue;
        }
        try {
            const std::string line = DescribeInChild(path, [&path] {
                const auto library = vxhost::Library::Load(path);
                const vxhost::ModuleIdentity& id = library->Identity();
                return "  name \"" + id.name + "\"  id \"" + id.id + "\"\n";
            });
            out << path << line;
        } catch (const std::runtime_error& e) {  // HostError, ToolError
            // The message names the path first; the line already starts with it.
            std::string why = e.what();
            if (why.compare(0, path.size() + 2, path + ": ") == 0) why.erase(0, path.size() + 2);
            out << path << "  error: " << why << '\n';
        }
    }
}

void PrintSearchList(const ModuleSearch& search, std::ostream& out) {
    for (const std::string& folder : search.Folders()) {
        try {
            PrintList(folder, out);
        } catch (const ToolError& e) {
            out << e.what() << '\n';
        }
    }
}

}  // namespace vxtool
