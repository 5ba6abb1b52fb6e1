// The audio side shared by the panel value modules. Their work happens on the
// panel side; the audio side only declares the pins and then sleeps for good.
//
// A module writes its pin table at the top of its file and derives its
// `Module` from the base of its build family:
//
//   const panel::PinRow<> kPins[] = {
//       {{"Input", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
//       {{"Output", DR_OUT, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
//   };
//   class Module : public panel::PlainModule<> {
//   public:
//       Module(VXHostCallback host, int32_t host_data)
//           : panel::PlainModule<>(host, host_data, kPins) {}
//   };
//
// The families differ in the order of the two steps of Open: plain, wk and
// JY install SleepProcess before the pins are built, MW builds the pins
// first. The host sees that only as the order of HM_PROCESS_CHANGED and
// HM_PIN_COUNT.
//
// A row is a vx::PinDeclaration (name, direction, datatype, default, list,
// flags: the order of every module's pin table) and, for pins whose value
// lands in a variable of the module, a member of a plain struct V of the
// module (its "pin variables"); the base holds one V:
//
//   {{"Gain", DR_SETTING, DT_FLOAT32, "10", nullptr, 0x28400}, &Variables::gain},
#pragma once

#include <cstddef>
#include <cstdint>

#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/pin_declaration.h"

namespace panel {

// The variables of a module that gives its pins none.
struct NoVariables {};

// Where a pin's value lives inside a module's pin-variable struct V: a byte
// offset taken from a pointer to a member of V, or none.
template <class V>
class PinVariable {
public:
    PinVariable() = default;
    PinVariable(std::nullptr_t) {}
    template <class T>
    PinVariable(T V::*member) : m_offset(OffsetOf(member)) {}

    // The member's address inside variables, or null for a pin without one.
    void* In(V& variables) const {
        if (m_offset < 0) return nullptr;
        return reinterpret_cast<char*>(&variables) + m_offset;
    }

private:
    template <class T>
    static std::ptrdiff_t OffsetOf(T V::*member) {
        static V probe{};
        return reinterpret_cast<const char*>(&(probe.*member)) -
               reinterpret_cast<const char*>(&probe);
    }

    std::ptrdiff_t m_offset = -1;
};

// One declared pin and where its value lives. Panel pins have no list, so
// vx::DeclarePin leaves the record's list field as the host passed it.
template <class V = NoVariables>
struct PinRow {
    vx::PinDeclaration pin;
    PinVariable<V> variable = {};
};

// The base of every panel module's audio side: declares the module's pin
// table and has the one process function these modules need.
template <class V = NoVariables>
class SleepingModule : public VXModule_base {
public:
    template <std::size_t N>
    SleepingModule(VXHostCallback host, int32_t host_data, const PinRow<V> (&pins)[N])
        : VXModule_base(host, host_data), m_pin_rows(pins), m_pin_row_count(int32_t(N)) {}
    // A module that declares no pins on the audio side (it adds them on the
    // panel side instead).
    SleepingModule(VXHostCallback host, int32_t host_data) : VXModule_base(host, host_data) {}

    bool GetPinProperties(int32_t index, VXPinProperties* properties) override {
        if (index < 0 || index >= m_pin_row_count) return false;
        const PinRow<V>& row = m_pin_rows[index];
        vx::DeclarePin(row.pin, row.variable.In(m_variables), properties);
        return true;
    }

    // The only process function: asks the host to sleep and touches no
    // buffer. Without a host callback the request goes nowhere.
    void SleepProcess(int32_t, int32_t) { CallHost(HM_SLEEP); }

protected:
    void InstallSleepProcess() { SetProcessFunction(&SleepingModule::SleepProcess); }

    V m_variables{};

private:
    const PinRow<V>* m_pin_rows = nullptr;
    int32_t m_pin_row_count = 0;
};

// plain, wk and JY families: SleepProcess first, then the pins.
template <class V = NoVariables>
class SleepFirstModule : public SleepingModule<V> {
public:
    using SleepingModule<V>::SleepingModule;

    void Open() override {
        this->InstallSleepProcess();
        VXModule_base::Open();
    }
};

template <class V = NoVariables>
using PlainModule = SleepFirstModule<V>;
template <class V = NoVariables>
using WkModule = SleepFirstModule<V>;
template <class V = NoVariables>
using JyModule = SleepFirstModule<V>;

// MW family: the pins first, then SleepProcess.
template <class V = NoVariables>
class MwModule : public SleepingModule<V> {
public:
    using SleepingModule<V>::SleepingModule;

    void Open() override {
        VXModule_base::Open();
        this->InstallSleepProcess();
    }
};

}  // namespace panel
