#include "command_line.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace vxtool {

namespace {

std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : separator) + items[i];
    return text;
}

// Every name of an option: "-o/--output", "--modules".
std::string OptionNames(const CLI::Option& option) {
    std::string names = option.get_name(false, true);  // "-o,--output"
    std::replace(names.begin(), names.end(), ',', '/');
    return names;
}

bool IsHelp(const CLI::App& app, const CLI::Option& option) {
    return &option == app.get_help_ptr();
}

// "(the subcommands: info, list, render)", with the top level's options
// before them when they are asked for.
std::string TopLevelAccepts(const CLI::App& app, bool with_options) {
    std::vector<std::string> options, subcommands;
    for (const CLI::Option* option : app.get_options())
        if (!option->get_positional()) options.push_back(OptionNames(*option));
    for (const CLI::App* subcommand : app.get_subcommands({}))
        subcommands.push_back(subcommand->get_name());
    return std::string(" (") + (with_options ? "the options: " + Joined(options, ", ") + "; " : "") +
           "the subcommands: " + Joined(subcommands, ", ") + ")";
}

// " (usage: vxhost render [--modules <folder>] [-o/--output <folder>]
// [--keep-denormals] <patch>)": every option of the subcommand but --help,
// then its positional argument, in brackets when it may be left out.
std::string SubcommandAccepts(const CLI::App& app, const CLI::App& subcommand) {
    std::vector<std::string> words = {app.get_name(), subcommand.get_name()};
    std::string positional;
    for (const CLI::Option* option : subcommand.get_options()) {
        if (IsHelp(subcommand, *option)) continue;
        if (option->get_positional()) {
            const std::string name = "<" + option->get_name(true) + ">";
            positional = option->get_required() ? name : "[" + name + "]";
            continue;
        }
        std::string word = OptionNames(*option);
        if (!option->get_type_name().empty()) word += " " + option->get_type_name();
        words.push_back("[" + word + "]");
    }
    if (!positional.empty()) words.push_back(positional);
    return " (usage: " + Joined(words, " ") + ")";
}

bool IsOption(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-';
}

// The first argument CLI11 left over that is (or is not) an option, "--"
// (the end of the options) aside; "" when there is none.
std::string FirstLeftOver(const CLI::App& app, bool option) {
    for (const std::string& argument : app.remaining())
        if (argument != "--" && IsOption(argument) == option) return argument;
    return "";
}

// The positional argument the subcommand requires and was not given
// ("patch"); "" when it has none or it was given.
std::string MissingPositional(const CLI::App& subcommand) {
    for (const CLI::Option* option : subcommand.get_options())
        if (option->get_positional() && option->get_required() && option->count() == 0)
            return option->get_name(true);
    return "";
}

// The mistake on a command line that CLI11 read, or "": what is left over
// (it is named; a word before an option, since a mistyped subcommand is what
// makes the rest unknown), then a missing subcommand or argument.
std::string Mistake(const CLI::App& app) {
    const std::vector<CLI::App*> given = app.get_subcommands();
    if (const std::string word = FirstLeftOver(app, false); !word.empty())
        return "unknown subcommand \"" + word + "\"" + TopLevelAccepts(app, false);
    if (const std::string option = FirstLeftOver(app, true); !option.empty())
        return "unknown option \"" + option + "\"" + TopLevelAccepts(app, true);
    if (given.empty()) return "no subcommand given" + TopLevelAccepts(app, false);

    const CLI::App& subcommand = *given.front();
    const std::string place = subcommand.get_name() + ": ";
    const std::string usage = SubcommandAccepts(app, subcommand);
    if (const std::string option = FirstLeftOver(subcommand, true); !option.empty())
        return place + "unknown option \"" + option + "\"" + usage;
    if (const std::string word = FirstLeftOver(subcommand, false); !word.empty())
        return place + "unexpected argument \"" + word + "\"" + usage;
    const std::string missing = MissingPositional(subcommand);
    if (!missing.empty()) return place + "no " + missing + " given" + usage;
    return "";
}

// An option given without its value: CLI11 says "--output: 1 required TEXT
// missing", naming the option first.
std::string MissingValue(const CLI::App& app, const CLI::ArgumentMismatch& e) {
    const std::string what = e.what();
    const std::string name = what.substr(0, what.find(':'));
    const std::vector<CLI::App*> given = app.get_subcommands();
    const CLI::App& owner = given.empty() ? app : *given.front();
    const CLI::Option* option = owner.get_option_no_throw(name);
    if (option == nullptr) return "";
    const std::string place = given.empty() ? "" : owner.get_name() + ": ";
    return place + "option " + OptionNames(*option) + " needs a value" +
           (given.empty() ? TopLevelAccepts(app, true) : SubcommandAccepts(app, owner));
}

}  // namespace

int ParseCommandLine(CLI::App& app, int argc, char** argv, std::ostream& out,
                     std::ostream& err) {
    // Left-over arguments and a missing subcommand are told below, naming
    // the argument, instead of by CLI11.
    app.require_subcommand(0, 1);
    app.allow_extras();
    for (CLI::App* subcommand : app.get_subcommands({})) subcommand->allow_extras();

    std::string mistake;
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        return app.exit(e, out, err);
    } catch (const CLI::RequiredError&) {
        // A missing positional argument: Mistake names it, unless something
        // left over is the likelier mistake ("render --patch p.json").
    } catch (const CLI::ArgumentMismatch& e) {
        mistake = MissingValue(app, e);
        if (mistake.empty()) mistake = e.what();
    } catch (const CLI::ParseError& e) {
        mistake = e.what();
    }
    if (mistake.empty()) mistake = Mistake(app);
    if (mistake.empty()) return -1;
    err << "error: " << mistake << '\n';
    return kUsageStatus;
}

}  // namespace vxtool
