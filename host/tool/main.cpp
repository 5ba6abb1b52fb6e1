// vxhost: the command line over libvxhost.
//   vxhost info <deliverable>     identity and pin table
//   vxhost list <folder>          every deliverable in a folder
//   vxhost render <patch.json>    renders a patch into WAV files
// Exit status: 0 done, 1 an error (one line "error: ..." on stderr), 2 a
// command-line mistake.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <new>
#include <string>

#include <CLI/CLI.hpp>

#include "exit_guard.h"
#include "info.h"
#include "list.h"
#include "patch_file.h"
#include "render.h"

namespace {

constexpr int kError = 1;
constexpr int kUsage = 2;

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"vxhost: loads modules and drives them as the host does.", "vxhost"};
    app.require_subcommand(1);
    app.footer("See `vxhost render --help` for the patch file format.");

    std::string deliverable;
    CLI::App* info = app.add_subcommand("info", "Show a deliverable's identity and pin table.");
    info->add_option("deliverable", deliverable, "The .vxm/.vxp file")->required();

    std::string folder;
    CLI::App* list = app.add_subcommand(
        "list", "One line per deliverable (.vxm/.vxp) in a folder: name and id, or why it "
                "does not load.");
    list->add_option("folder", folder, "The folder")->required();

    vxtool::RenderOptions render_options;
    CLI::App* render = app.add_subcommand(
        "render", "Render a patch offline and write each recorded output as a WAV file.");
    render->add_option("patch", render_options.patch, "The patch file (JSON)")->required();
    render->add_option("--modules", render_options.modules,
                       "Folder where relative module paths are looked up first (then the "
                       "patch's folder, the build's modules folder, VXHOST_MODULES)");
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
        return app.exit(e) == 0 ? 0 : kUsage;
    }

    vxtool::InstallExitGuard(*info ? deliverable : *list ? folder : render_options.patch);
    try {
        if (*info) {
            vxtool::PrintInfo(deliverable, std::cout);
        } else if (*list) {
            vxtool::PrintList(folder, std::cout);
        } else if (*render) {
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
        std::cerr << "error: " << e.what() << '\n';
        return kError;
    }
    return 0;
}
