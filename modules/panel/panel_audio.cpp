/*
 * Fills a caller's pin record from separate arguments.
 */
#include "panel_audio.h"

namespace panel {

// Needs a non-null properties; any field not assigned here keeps its earlier contents.
void FillPinProperties(const char* name, int32_t direction, int32_t datatype, int32_t flags,
                       void* variable, const char* default_value, VXPinProperties* properties) {
    properties->variable = variable;
    properties->direction = direction;
    properties->datatype = datatype;
    properties->name = name;
    properties->default_value = default_value;
    properties->flags = flags;
}

}  // namespace panel
