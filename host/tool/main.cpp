// vxhost: the command line over libvxhost.
//   vxhost info <deliverable>     identity and pin table
//   vxhost list [<folder>]        every deliverable in a folder (none given:
//                                 in every folder of the module search)
//   vxhost render <patch.json>    renders a patch into WAV files
// A deliverable named by a relative path is found as module_search.h says.
// Exit status: 0 done, 1 an error (one line "error: ..." on stderr), 2 a
// command-line mistake.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include <CLI/CLI.hpp>

#include "command_line.h"
#include "exit_guard.h"
#include "info.h"
#include "list.h"
#include "module_search.h"
#include "patch_file.h"
#include "render.h"
#include "vx_host/printable_text.h"

namespace {

constexpr int kError = 1;

int Run(int argc, char** argv) {
    // An output file that reaches the file-size limit (ulimit -f) fails its
    // write with EFBIG, an ordinary error that removes the render's files;
    // SIGXFSZ would end the process before it could.
    signal(SIGXFSZ, SIG_IGN);

    CLI::App app{"vxhost: loads modules and drives them as the host does.", "vxhost"};
    // VXHOST_VERSION: the project's version from CMake, so that a build
    // says the same whenever it is made.
    app.set_version_flag("--version", std::string("vxhost ") + VXHOST_VERSION);
    app.footer("See `vxhost render --help` for the patch file format.");

    // --modules: every subcommand looks deliverables up the same way, in the
    // order module_search.h gives; the second folder is the patch's for
    // render, the working folder for info and list.
    std::string modules;
    const auto modules_help = [](const char* second) {
        return std::string("Folder where a deliverable named by a relative path is looked up "
                           "first; then ") +
               second +
               ", the modules folder of the build this vxhost belongs to, and each folder of "
               "VXHOST_MODULES (colon-separated)";
    };

    std::string deliverable;
    CLI::App* info = app.add_subcommand("info", "Show a deliverable's identity and pin table.");
    info->add_option("deliverable", deliverable,
                     "The deliverable (.vxm/.vxp; the extension may be left out)")
        ->required();
    info->add_option("--modules", modules, modules_help("the working folder"))
        ->type_name("<folder>");

    std::string folder;
    CLI::App* list = app.add_subcommand(
        "list", "One line per deliverable (.vxm/.vxp) in a folder: name and id, or why it "
                "does not load. Without a folder: every folder where modules are looked up.");
    list->add_option("folder", folder, "The folder");
    list->add_option("--modules", modules, modules_help("the working folder"))
        ->type_name("<folder>");

    vxtool::RenderOptions render_options;
    CLI::App* render = app.add_subcommand(
        "render", "Render a patch offline and write each recorded output as a WAV file.");
    render->add_option("patch", render_options.patch, "The patch file (JSON)")->required();
    render->add_option("--modules", modules, modules_help("the patch's folder"))
        ->type_name("<folder>");
    render->add_option("-o,--output", render_options.output,
                       "Output folder (default: the patch's \"output\", else "
                       "renders/<patch name>/ beside the patch, the patch name being its "
                       "file name less .json)")
        ->type_name("<folder>");
    bool keep_denormals = false;
    render->add_flag("--keep-denormals", keep_denormals,
                     "Let modules compute on denormal numbers (by default they are flushed "
                     "to zero during process calls, as audio hosts do)");
    render->footer(vxtool::PatchFormatHelp());

    const int parsed = vxtool::ParseCommandLine(app, argc, argv, std::cout, std::cerr);
    if (parsed >= 0) return parsed;

    vxtool::InstallExitGuard(*info                ? deliverable
                             : !*list             ? render_options.patch
                             : folder.empty()     ? std::string("the module search")
                                                  : folder);
    try {
        // The base folder of the search: the patch's for render (LoadPatch
        // finds it), the working folder for info and list.
        const char* search_path = std::getenv("VXHOST_MODULES");
        if (*info) {
            const vxtool::ModuleSearch search(modules, ".", search_path);
            vxtool::PrintInfo(search.Find(deliverable), std::cout);
        } else if (*list) {
            const vxtool::ModuleSearch search(modules, ".", search_path);
            if (folder.empty()) vxtool::PrintSearchList(search, std::cout);
            else vxtool::PrintList(folder, std::cout);
        } else if (*render) {
            render_options.modules = modules;
            render_options.progress_on_terminal = isatty(STDERR_FILENO) != 0;
            render_options.panel_out = &std::cout;
            render_options.flush_denormals = !keep_denormals;
            for (const std::string& path : vxtool::Render(render_options, std::cerr))
                std::cout << "wrote " << path << '\n';
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "error: out of memory\n";
        return kError;
    } catch (const std::exception& e) {  // ToolError, HostError and the rest alike
        // Messages quote names and texts from deliverables and files: escaped,
        // so that the error stays one line.
        std::cerr << "error: " << vxhost::PrintableText(e.what()) << '\n';
        return kError;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int status = Run(argc, argv);
    vxtool::ExitGuardDone();  // what exits now is the tool itself
    return status;
}
