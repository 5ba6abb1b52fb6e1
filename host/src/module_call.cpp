#include "vx_host/module_call.h"

#include "vx_host/opcode_names.h"

namespace vxhost {

namespace {
// Modules are driven from one thread at a time; the innermost call is kept
// per thread all the same.
thread_local const ModuleCall* g_running = nullptr;
}  // namespace

ModuleCall::ModuleCall(const std::string& instance, Kind kind, int32_t opcode)
    : m_instance(instance), m_kind(kind), m_opcode(opcode), m_outer(g_running) {
    g_running = this;
}

ModuleCall::~ModuleCall() { g_running = m_outer; }

const ModuleCall* ModuleCall::Running() { return g_running; }

std::string ModuleCall::Describe() const {
    std::string what;
    switch (m_kind) {
    case Kind::MakeModule: what = "makeModule"; break;
    case Kind::Dispatch: what = DispatchName(m_opcode); break;
    case Kind::Event: what = "an event"; break;
    case Kind::Process: what = "process"; break;
    case Kind::PanelDispatch: what = PanelDispatchName(m_opcode); break;
    }
    return "instance '" + m_instance + "', in " + what;
}

}  // namespace vxhost
