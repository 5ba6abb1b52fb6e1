// The call into a module that is running now, if any: every call the host
// makes into a module (makeModule, dispatcher, event, process) is marked
// for its duration. A program that must not end quietly while a module
// runs (a module that calls exit) asks, in an atexit handler, which
// instance was running and in what call.
#pragma once

#include <cstdint>
#include <string>

namespace vxhost {

class ModuleCall {
public:
    enum class Kind { MakeModule, Dispatch, Event, Process, PanelDispatch };
    // instance: the instance's name (must outlive the call); opcode: the
    // MO_ or GO_ code of a dispatcher call.
    ModuleCall(const std::string& instance, Kind kind, int32_t opcode = 0);
    ~ModuleCall();
    ModuleCall(const ModuleCall&) = delete;
    ModuleCall& operator=(const ModuleCall&) = delete;

    // The innermost call running now, or null.
    static const ModuleCall* Running();
    // "instance 'a', in process".
    std::string Describe() const;

private:
    const std::string& m_instance;
    Kind m_kind;
    int32_t m_opcode;
    const ModuleCall* m_outer;
};

}  // namespace vxhost
