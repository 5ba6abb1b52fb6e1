// Deliverables of the older interface (a single export `main`) behind the
// current interface's audio-side record: the host drives both kinds the
// same way, and the adapter turns its MO_ calls into LO_ calls, hands each
// delivered event to the module's own queue (a pin event carrying the
// pin's value, as that interface wants), and turns the module's LH_
// requests into the host's HM_ requests. The module's wrapper queues the
// events and cuts its blocks itself.
#pragma once

#include <cstdint>
#include <string>

#include "vx_sdk/vx_legacy_records.h"

namespace vxhost {

struct LegacyIdentity {
    std::string name;
    std::string id;
    std::string about;
};

// Creates a module through main with a host that answers nothing, asks for
// its properties (LO_GET_MODULE_PROPERTIES) and closes it. False, with why
// set, when main gives no record of the older interface or the module has
// no properties.
bool ReadLegacyIdentity(VXLegacyMainFn main, LegacyIdentity& identity, std::string& why);

// Creates a module through main and returns a current-interface record
// (tag 'VXPL') that drives it; null when main gives no record of the older
// interface. The record's object deletes itself on MO_CLOSE.
VXModuleRecord* MakeLegacyModule(VXLegacyMainFn main, VXHostCallback host, int32_t host_data);

}  // namespace vxhost
