// What the tests of the older interface's deliverables read from a run in
// our host: the status reports of the output, the requests that change what
// the host does, and the program changes they are sent.
#pragma once

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "module_rig.h"

namespace legacy_test {

// (status, clock) of every report the module made for its output, in order.
inline std::vector<std::pair<int32_t, uint32_t>> Reports(const vxtest::ModuleRig& rig) {
    std::vector<std::pair<int32_t, uint32_t>> out;
    for (const auto& e : rig.Requests(HM_PIN_STATUS))
        out.emplace_back(e.value, static_cast<uint32_t>(e.ptr));
    return out;
}

// The module's requests that change what the host does: its status reports
// and its requests to sleep, as (opcode, value, clock).
inline std::vector<std::tuple<int32_t, int32_t, uint32_t>> Effects(const vxtest::ModuleRig& rig) {
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> out;
    for (const auto& e : rig.host.GetTranscript().Requests(rig.module.Id()))
        if (e.opcode == HM_PIN_STATUS || e.opcode == HM_SLEEP)
            out.emplace_back(e.opcode, e.value, e.clock);
    return out;
}

// Queues a program change for the instance "m" at clock.
inline void ProgramChange(vxtest::ModuleRig& rig, uint32_t clock) {
    VxEvent e{};
    e.time_stamp = clock;
    e.type = ET_PROGRAM_CHANGE;
    rig.host.QueueEvent("m", e);
}

}  // namespace legacy_test
