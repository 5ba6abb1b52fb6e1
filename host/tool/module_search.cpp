#include "module_search.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "regular_file.h"
#include "tool_error.h"

namespace vxtool {

namespace fs = std::filesystem;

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
        RequireRegularFile(module);
        return module;
    }
    std::string looked;
    for (size_t i = 0; i < m_folders.size(); ++i) {
        const std::string candidate = (fs::path(m_folders[i]) / name).string();
        if (!FileKind(candidate).empty()) {
            RequireRegularFile(candidate);
            return candidate;
        }
        looked += (i == 0 ? "" : i + 1 == m_folders.size() ? " or " : ", ") +
                  ("\"" + m_folders[i] + "\"");
    }
    throw ToolError("\"" + module + "\" not found in " + looked +
                    " (give its folder with --modules or in VXHOST_MODULES)");
}

}  // namespace vxtool
