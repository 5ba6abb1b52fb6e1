/*
 * Describes one module, at index 0; other indexes return 0, though sdk_version may already be
 * written by then.
 */
#include "vx_sdk2/vx_export.h"

namespace vx {

int32_t FillProperties(const Identity& identity, int32_t index, VXModuleProperties* properties) {
    if (!identity.version_for_index0_only) properties->sdk_version = identity.sdk_version;
    if (index != 0) return 0;
    properties->name = identity.name;
    properties->id = identity.id;
    properties->about = identity.about;
    // Zero means unspecified here: the value already in properties stays.
    if (identity.flags != 0) properties->flags = identity.flags;
    if (identity.extra_flags != 0) properties->extra_flags = identity.extra_flags;
    if (identity.version_for_index0_only) properties->sdk_version = identity.sdk_version;
    return 1;
}

}  // namespace vx
