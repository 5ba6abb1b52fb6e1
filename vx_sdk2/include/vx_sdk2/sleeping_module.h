// The audio side of a module whose work happens elsewhere (on its panel side,
// or in its status handler): it declares its pin table and then asks the host
// to sleep on every process call, touching no buffer.
//
//   const vx::PinRow<> kPins[] = {
//       {{"Input", DR_IN, DT_FLOAT32, nullptr, nullptr, IO_UI_COMMUNICATION}},
//   };
//   class Module : public vx::SleepFirstModule<> {
//   public:
//       Module(VXHostCallback host, int32_t host_data)
//           : vx::SleepFirstModule<>(host, host_data, kPins) {}
//   };
//
// The two bases differ only in the order of the two steps of Open, which the
// host sees as the order of HM_PROCESS_CHANGED and HM_PIN_COUNT:
// SleepFirstModule installs the sleeping process function before the pins are
// built, PinsFirstModule builds the pins first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/pin_table.h"

namespace vx {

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
        return DeclarePinRow(m_pin_rows, m_pin_row_count, index, m_variables, properties);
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

// Open installs SleepProcess, then builds the pins.
template <class V = NoVariables>
class SleepFirstModule : public SleepingModule<V> {
public:
    using SleepingModule<V>::SleepingModule;

    void Open() override {
        this->InstallSleepProcess();
        VXModule_base::Open();
    }
};

// Open builds the pins, then installs SleepProcess.
template <class V = NoVariables>
class PinsFirstModule : public SleepingModule<V> {
public:
    using SleepingModule<V>::SleepingModule;

    void Open() override {
        VXModule_base::Open();
        this->InstallSleepProcess();
    }
};

}  // namespace vx
