// program_change_pulse: on the older interface, sends one 5 V impulse on
// "Impulse" at the sample of every program (patch) change, then runs out a
// block of silence and asks the host to let it sleep.
#include <cstdint>
#include <new>

#include "vx_sdk/VXModule_base.h"
#include "vx_sdk/idle_countdown.h"
#include "vx_sdk/pin_table.h"

namespace {

enum Pin : int32_t { IMPULSE };

struct Variables {
    float* impulse;
};

// The pins in the order the host sees them.
const vx::PinRow<Variables> kPins[] = {
    {{"Impulse", DR_OUT, DT_FSAMPLE}, &Variables::impulse},
};

constexpr float kPulse = 0.5f;  // 5 V

class Module : public legacy::VXModule_base {
public:
    explicit Module(VXHostCallback host) : VXModule_base(host) {
        SetProcessFunction(&Module::ProcessPulse);
    }

    bool GetModuleProperties(VXModuleProperties* p) override {
        p->name = "Patch Pulse";
        p->id = "GV-Patch Pulse";
        p->about =
            "Patch Pulse v1.0\nBuilt for the Vantorix module collection.\nVantorix module team\n\n"
            "This module simply sends out an impulse\nwhenever there is a patch (program) change.";
        return true;
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        return legacy::DeclarePinRow(kPins, index, m_pins, p);
    }

    void Open() override {
        VXModule_base::Open();
        m_pending = 0.0f;
        // The constructor's process function (the same on a first open): an
        // instance opened again by a host that restarts its processing runs
        // out its block as after the first open.
        SetProcessFunction(&Module::ProcessPulse);
        Report(ST_STREAMING);
    }

    void HandleEvent(VxEvent* e) override {
        if (e->type != ET_PROGRAM_CHANGE) {
            VXModule_base::HandleEvent(e);
            return;
        }
        m_pending = kPulse;
        SetProcessFunction(&Module::ProcessPulse);
        Report(ST_STREAMING);
    }

    // Only the first frame of a call carries the pulse.
    virtual void ProcessPulse(int32_t buffer_offset, int32_t sampleFrames) {
        m_idle_count = BlockSize();
        SetProcessFunction(&Module::ProcessPulseWindDown);
        float* const output = m_pins.impulse + buffer_offset;
        for (int32_t k = 0; k < sampleFrames; ++k) {
            output[k] = m_pending;
            m_pending = 0.0f;
        }
        Report(ST_CHANGED);
    }

    void ProcessPulseWindDown(int32_t buffer_offset, int32_t sampleFrames) {
        ProcessPulse(buffer_offset, sampleFrames);
        legacy::CountDownToSleep(*this, m_idle_count, sampleFrames);
    }

private:
    void Report(int32_t status) {
        if (legacy::VXPin* out = GetPin(IMPULSE)) out->TransmitStatus(SampleClock(), status);
    }

    Variables m_pins{};
    float m_pending = 0.0f;
    int32_t m_idle_count = 0;
};

}  // namespace

VX_EXPORT_LEGACY_MODULE(Module)
