#include "panel_identity.h"

#include <cstdio>

namespace panel {

namespace {

// One buffer each for the whole library, rewritten at every call with
// index 0. The host copies the texts before it asks again. The formats are
// bounded by the buffers: a longer text is cut, still zero-terminated.
char g_identifier[256];
char g_about[256];

}  // namespace

int32_t FillMwProperties(const MwIdentity& identity, int32_t index,
                         VXModuleProperties* properties) {
    if (index != 0) return 0;
    if (identity.id_version != nullptr) {
        std::snprintf(g_identifier, sizeof g_identifier, "morwent %s %s+", identity.name,
                      identity.id_version);
    } else {
        std::snprintf(g_identifier, sizeof g_identifier, "morwent %s ", identity.name);
    }
    const char* about = identity.about;
    if (about == nullptr) {
        std::snprintf(g_about, sizeof g_about, "%s module %s", identity.name,
                      identity.about_version);
        about = g_about;
    }
    properties->name = identity.name;
    properties->id = g_identifier;
    properties->about = about;
    properties->flags = kPanelFlags;
    properties->sdk_version = identity.sdk_version;
    return 1;
}

}  // namespace panel
