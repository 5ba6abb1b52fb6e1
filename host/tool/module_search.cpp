#include "module_search.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "regular_file.h"
#include "tool_error.h"
#include "vx_host/name_hint.h"

namespace vxtool {

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtensions[] = {".vxm", ".vxp"};

// The file that path names as a deliverable, "" when there is none: path
// itself; when path lacks the extension, path with .vxm or with .vxp, unless
// path is a file (a folder of that name is passed over).
std::string Existing(const std::string& path) {
    const std::string kind = FileKind(path);
    if (IsDeliverableName(path) || (!kind.empty() && kind != "a folder"))
        return kind.empty() ? "" : path;
    std::string found;
    for (const char* extension : kExtensions) {
        const std::string candidate = path + extension;
        if (FileKind(candidate).empty()) continue;
        if (!found.empty())
            throw ToolError("\"" + path + "\": both \"" + found + "\" and \"" + candidate +
                            "\" are there (give the extension)");
        found = candidate;
    }
    return found;
}

// The deliverables in each folder's part of name's folder, named as name
// would name them ("sub/wave_osc.vxm" for "sub/wave_oss"), sorted (one
// found in two folders is named twice; NearestNames names it once).
std::vector<std::string> DeliverablesBeside(const std::vector<std::string>& folders,
                                            const fs::path& name) {
    std::vector<std::string> names;
    for (const std::string& folder : folders) {
        std::error_code error;
        fs::directory_iterator it(fs::path(folder) / name.parent_path(), error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            const fs::path file = it->path().filename();
            if (IsDeliverableName(file.string()))
                names.push_back((name.parent_path() / file).string());
        }
    }
    std::sort(names.begin(), names.end());  // ties are named in this order
    return names;
}

}  // namespace

bool IsDeliverableName(const std::string& file_name) {
    const std::string extension = fs::path(file_name).extension().string();
    return extension == ".vxm" || extension == ".vxp";
}

std::string BuildModulesFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) return "";
    // VXHOST_MODULES_FROM_BIN: the modules folder relative to the folder the
    // build puts the tool in ("../modules").
    return (self.parent_path() / VXHOST_MODULES_FROM_BIN).lexically_normal().string();
}

ModuleSearch::ModuleSearch(const std::string& modules, const std::string& base_folder,
                           const char* search_path) {
    if (!modules.empty()) {
        std::error_code error;
        const fs::directory_iterator probe(modules, error);
        if (error)
            throw ToolError(modules + ": cannot read the --modules folder: " + error.message());
    }
    const auto add = [this](const std::string& folder) {
        if (folder.empty()) return;
        for (const std::string& f : m_folders)
            if (f == folder) return;
        m_folders.push_back(folder);
    };
    add(modules);
    add(base_folder);
    add(BuildModulesFolder());
    const std::string path = search_path != nullptr ? search_path : "";
    for (size_t start = 0; start <= path.size();) {
        const size_t colon = std::min(path.find(':', start), path.size());
        add(path.substr(start, colon - start));  // an empty entry adds nothing
        start = colon + 1;
    }
}

std::string ModuleSearch::Find(const std::string& module) const {
    const fs::path name(module);
    if (name.is_absolute()) {
        const std::string found = Existing(module);
        RequireRegularFile(found.empty() ? module : found);
        return found.empty() ? module : found;
    }
    std::string looked;
    for (size_t i = 0; i < m_folders.size(); ++i) {
        const std::string found = Existing((fs::path(m_folders[i]) / name).string());
        if (!found.empty()) {
            RequireRegularFile(found);
            return found;
        }
        looked += (i == 0 ? "" : i + 1 == m_folders.size() ? " or " : ", ") +
                  ("\"" + m_folders[i] + "\"");
    }
    // The hint compares whole file names: a name given without its
    // extension is compared as if it had ".vxm".
    const std::string hint = vxhost::NearestNames(
        IsDeliverableName(module) ? module : module + kExtensions[0],
        DeliverablesBeside(m_folders, name));
    throw ToolError("\"" + module + "\" not found in " + looked +
                    (hint.empty() ? " (give its folder with --modules or in VXHOST_MODULES)"
                                  : "; " + hint));
}

}  // namespace vxtool
