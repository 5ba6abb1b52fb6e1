/*
 * Builds the text report on a module: its identity, a table of its pins, then what PrintPanelPins
 * adds. PrintInfo checks the path, then gives DescribeInChild a function that runs Describe into a
 * string, and writes the answer to the caller's stream. Describe makes one row of cells per pin,
 * with PinFlagWords for the flags, and PrintTable lines the rows up once all are known.
 */
#include "info.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "child_load.h"
#include "panel_patch.h"
#include "regular_file.h"
#include "vx_host/host.h"
#include "vx_host/module_description.h"
#include "vx_host/printable_text.h"
#include "vx_host/values.h"

namespace vxtool {

namespace {

struct FlagName {
    int32_t bit;
    const char* name;
};

// The order here is the order of the words in the output; a bit left out of the table still shows,
// as hex.
constexpr FlagName kPinFlags[] = {
    {IO_REPEATING, "REPEATING"},
    {IO_FILE_PIN, "FILE_PIN"},
    {IO_PRIVATE, "PRIVATE"},
    {IO_UI_COMMUNICATION, "UI_COMMUNICATION"},
    {IO_ALSO_DSP, "ALSO_DSP"},
    {IO_PATCH_STORE, "PATCH_STORE"},
};

std::string Hex(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%x", value);
    return buffer;
}

// Texts in the table are quoted, so that spaces and empty texts show, and
// escaped: they come from the deliverable.
std::string Quoted(const std::string& text) {
    return "\"" + vxhost::PrintableText(text) + "\"";
}

// Any negative index shows as a dash, which keeps it apart from the valid index 0.
std::string Index(int32_t index) { return index < 0 ? "-" : std::to_string(index); }

// Prints rows as columns padded to their widest cell, two spaces apart.
void PrintTable(const std::vector<std::vector<std::string>>& rows, std::ostream& out) {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length: the list of widths only grows, and a new column starts at 0.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // The last cell of a row gets no padding, so lines have no trailing spaces. A 4-byte
            // cell in a column 9 wide is followed by 9 - 4 + 2 = 7 spaces.
            if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
        }
        out << "  " << line << '\n';
    }
}

}  // namespace

std::string PinFlagWords(int32_t flags) {
    uint32_t rest = static_cast<uint32_t>(flags);
    std::string words;
    auto add = [&words](const std::string& word) { words += (words.empty() ? "" : "|") + word; };
    for (const FlagName& f : kPinFlags) {
        if (rest & static_cast<uint32_t>(f.bit)) {
            add(f.name);
            // A named bit is cleared once written, which leaves only the unnamed ones to the loop
            // below.
            rest &= ~static_cast<uint32_t>(f.bit);
        }
    }
    // Each leftover bit becomes a word of its own, lowest first: 0xc00 left over gives
    // "0x400|0x800". The unsigned shift past bit 31 yields 0, which ends the loop.
    for (uint32_t bit = 1; bit != 0; bit <<= 1)
        if (rest & bit) add(Hex(bit));
    return words.empty() ? "-" : words;
}

namespace {

// The description, loaded in the process that runs it.
void Describe(const std::string& path, std::ostream& out) {
    const vxhost::ModuleDescription d = vxhost::DescribeModule(path);
    const vxhost::ModuleIdentity& id = d.identity;

    out << "name:               " << Quoted(id.name) << '\n';
    out << "id:                 " << Quoted(id.id) << '\n';
    // The about text may hold line feeds; continuation lines are indented.
    // Each line is escaped on its own.
    std::string about;
    // With <=, a text ending in a line feed keeps its empty last line: for "a\n" the second round
    // starts at 2, the size, and adds an empty line. The last line sets start to size + 1, which
    // ends the loop.
    for (size_t start = 0; start <= id.about.size();) {
        size_t end = id.about.find('\n', start);
        if (end == std::string::npos) end = id.about.size();
        const std::string line = vxhost::PrintableText(id.about.substr(start, end - start));
        // 21 spaces are the 20 columns of the label and the opening quote; an empty line gets
        // none.
        if (start > 0) about += '\n' + std::string(line.empty() ? 0 : 21, ' ');
        about += line;
        start = end + 1;
    }
    out << "about:              \"" << about << "\"\n";
    if (id.legacy) {
        out << "interface:          older (main)\n";
    } else {
        out << "interface version:  " << id.sdk_version << '\n';
    }
    out << "flags:              " << Hex(static_cast<uint32_t>(id.flags)) << '\n';
    out << "extra flags:        " << Hex(static_cast<uint32_t>(id.extra_flags)) << '\n';
    out << "pins:               " << d.pins.size() << '\n';

    std::vector<std::vector<std::string>> rows;
    // The headings are an ordinary first row, so they count towards the column widths.
    rows.push_back({"decl", "audio", "panel", "name", "direction", "type", "default", "list",
                    "flags"});
    for (const vxhost::PinInfo& pin : d.pins) {
        // A bare dash means that the pin has no default or list, while quotes with nothing between
        // them mean an empty one.
        rows.push_back({Index(pin.declaration_index), Index(pin.audio_index),
                        Index(pin.panel_index), Quoted(pin.name),
                        vxhost::DirectionName(pin.direction), vxhost::DataTypeName(pin.datatype),
                        pin.has_default ? Quoted(pin.default_text) : "-",
                        pin.has_extra ? Quoted(pin.extra) : "-", PinFlagWords(pin.flags)});
    }
    PrintTable(rows, out);
    PrintPanelPins(d, out);
}

}  // namespace

void PrintInfo(const std::string& path, std::ostream& out) {
    RequireRegularFile(path);
    out << DescribeInChild(path, [&path] {
        std::ostringstream text;
        Describe(path, text);
        return text.str();
    });
}

}  // namespace vxtool
