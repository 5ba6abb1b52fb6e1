// How the panel value modules tell the host who they are. Every one of them
// sets `flags` to 256; those with a repeating input give it the same flags
// (kRepeatingInputFlags). The build families differ in the identity's shape:
//
//   plain, wk, JY  name and identifier are one text; sdk_version is written
//                  for every index, before the index is looked at
//                  (vx::FillProperties with SameNameIdentity).
//   MW             the identifier is formatted from the name and a version
//                  text at every call with index 0, into one text buffer of
//                  the library; sdk_version is written for index 0 only.
//
//   VX_EXPORT_MODULE(panel::SameNameIdentity("QN_GUI-F-Limit", kAbout), Module, GuiModule)
//   VX_EXPORT_MODULE_WITH(panel::FillMwProperties(kIdentity, index, properties),
//                         Module, GuiModule)
#pragma once

#include <cstdint>

#include "vx_sdk2/vx_export.h"
#include "vx_sdk2/vx_records.h"

namespace panel {

constexpr int32_t kPanelFlags = 256;

// The pin flags of a repeating panel input: IO_REPEATING with the unnamed
// bits 0x4 and 0x40, which the host is passed as they are.
constexpr int32_t kRepeatingInputFlags = IO_UI_COMMUNICATION | IO_REPEATING | 0x4 | 0x40;
constexpr int32_t kPanelSdkVersion = VX_SDK_VERSION_2230;

// plain, wk and JY families.
constexpr vx::Identity SameNameIdentity(const char* name, const char* about,
                                        int32_t sdk_version = kPanelSdkVersion,
                                        int32_t extra_flags = 0) {
    return vx::Identity{name, name, about, sdk_version, false, kPanelFlags, extra_flags};
}

// MW family.
struct MwIdentity {
    const char* name;
    // Version text of the identifier "morwent <name> <version>+"; null for
    // the identifier "morwent <name> " (the name alone, ending in a blank).
    const char* id_version;
    // The about text; null to format "<name> module <about_version>".
    const char* about;
    const char* about_version;
    int32_t sdk_version;
};

// For index 0: formats the identifier (and a formatted about text) into the
// library's buffers, writes name, id, about, flags and sdk_version, and
// returns 1. Any other index returns 0 and writes nothing.
int32_t FillMwProperties(const MwIdentity& identity, int32_t index,
                         VXModuleProperties* properties);

}  // namespace panel
