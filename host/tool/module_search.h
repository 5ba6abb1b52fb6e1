// Where vxhost looks for a deliverable named by a relative path, the one
// search of `info`, `list` and `render`: the --modules folder (when given),
// the base folder (the patch's folder for `render`, the working folder for
// `info` and `list`), the modules folder of the build the tool belongs to
// (found from the tool's own location), then each folder of the
// VXHOST_MODULES search path (colon-separated). A name without the extension
// .vxm or .vxp is found with either; a name found nowhere is answered with
// the nearest names of deliverables in those folders.
#pragma once

#include <string>
#include <vector>

namespace vxtool {

class ModuleSearch {
public:
    // modules: the --modules folder ("" when not given); base_folder: the
    // patch's or the working folder; search_path: VXHOST_MODULES as given
    // ("" or null when unset). Throws ToolError "<modules>: cannot read the
    // --modules folder: <reason>" when a given --modules folder cannot be
    // read (a mistyped folder would otherwise pass without a word).
    ModuleSearch(const std::string& modules, const std::string& base_folder,
                 const char* search_path);

    // The folders in the order they are searched.
    const std::vector<std::string>& Folders() const { return m_folders; }

    // The deliverable's path: an absolute one as it is, a relative one in
    // the first folder that holds it. A module without the extension .vxm or
    // .vxp is also looked for with each ("wave_osc" finds "wave_osc.vxm"),
    // after the name as given (a folder of that name is passed over); a
    // folder holding it with both is an error. Throws ToolError when what is found is not a
    // regular file, and when no folder holds it: the error names every
    // folder looked in and the nearest deliverable names there ("did you
    // mean 'wave_osc.vxm'?"), else how to give the folder.
    std::string Find(const std::string& module) const;

private:
    std::vector<std::string> m_folders;
};

// Whether a file name ends in a deliverable's extension, .vxm or .vxp.
bool IsDeliverableName(const std::string& file_name);

// The modules folder of the build the running tool belongs to
// (build/<config>/bin/vxhost -> build/<config>/modules); "" when the tool's
// own location cannot be read.
std::string BuildModulesFolder();

}  // namespace vxtool
