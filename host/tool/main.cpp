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
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include <CLI/CLI.hpp>

#include "exit_guard.h"
#include "info.h"
#include "list.h"
#include "module_search.h"
#include "patch_file.h"
#include "render.h"
#include "vx_host/printable_text.h"

namespace {

constexpr int kError = 1;
constexpr int kUsage = 2;

constexpr const char* kSubcommands[] = {"info", "list", "render"};

// The first argument that is not an option, when it names no subcommand
// (CLI11 would only say that a subcommand is required); null otherwise.
const char* UnknownSubcommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        for (const char* known : kSubcommands)
            if (std::strcmp(argv[i], known) == 0) return nullptr;
        return argv[i];
    }
    return nullptr;
}

int Run(int argc, char** argv) {
    // An output file that reaches the file-size limit (ulimit -f) fails its
    // write with EFBIG, an ordinary error that removes the render's files;
    // SIGXFSZ would end the process before it could.
    signal(SIGXFSZ, SIG_IGN);

    CLI::App app{"vxhost: loads modules and drives them as the host does.", "vxhost"};
    app.require_subcommand(1);
    // VXHOST_VERSION: the project's version from CMake, so that a build
    // says the same whenever it is made.
    app.set_version_flag("--version", std::string("vxhost ") + VXHOST_VERSION);
    app.footer("See `vxhost render --help` for the patch file format.");

    // --modules: every subcommand looks deliverables up the same way.
    std::string modules;
    const std::string modules_help =
        "Folder where relative module paths are looked up first (then the base folder, the "
        "build's modules folder, VXHOST_MODULES)";

    std::string deliverable;
    CLI::App* info = app.add_subcommand("info", "Show a deliverable's identity and pin table.");
    info->add_option("deliverable", deliverable, "The .vxm/.vxp file")->required();
    info->add_option("--modules", modules, modules_help);

    std::string folder;
    CLI::App* list = app.add_subcommand(
        "list", "One line per deliverable (.vxm/.vxp) in a folder: name and id, or why it "
                "does not load. Without a folder: every folder where modules are looked up.");
    list->add_option("folder", folder, "The folder");
    list->add_option("--modules", modules, modules_help);

    vxtool::RenderOptions render_options;
    CLI::App* render = app.add_subcommand(
        "render", "Render a patch offline and write each recorded output as a WAV file.");
    render->add_option("patch", render_options.patch, "The patch file (JSON)")->required();
    render->add_option("--modules", modules, modules_help);
    render->add_option("-o,--output", render_options.output,
                       "Output folder (default: the patch's \"output\", else "
                       "renders/<patch name>/ beside the patch, the patch name being its "
                       "file name less .json)");
    bool keep_denormals = false;
    render->add_flag("--keep-denormals", keep_denormals,
                     "Let modules compute on denormal numbers (by default they are flushed "
                     "to zero during process calls, as audio hosts do)");
    render->footer(vxtool::PatchFormatHelp());

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (const char* unknown = UnknownSubcommand(argc, argv)) {
            std::cerr << "error: unknown subcommand \"" << unknown
                      << "\" (the subcommands: info, list, render)\n";
            return kUsage;
        }
        return app.exit(e) == 0 ? 0 : kUsage;
    }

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
