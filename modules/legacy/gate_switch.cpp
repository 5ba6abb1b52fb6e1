// gate_switch: a voltage-controlled switch on the older interface. "Output"
// follows "Input" while "Gate" is above 0 V and is silent otherwise. It
// reports Output streaming while a gated non-zero input passes, changed
// when that stops, and then runs out one block of silence before it asks
// the host to let it sleep, once only a status event could change the
// output: while a gate streams, or an open gate passes a streaming input,
// it stays awake.
#include <cstdint>
#include <new>

#include "vx_sdk/VXModule_base.h"
#include "vx_sdk/idle_countdown.h"
#include "vx_sdk/pin_table.h"

namespace {

enum Pin : int32_t { INPUT, GATE, OUTPUT };

struct Variables {
    float* input;
    float* gate;
    float* output;
};

// The pins in the order the host sees them.
const vx::PinRow<Variables> kPins[] = {
    {{"Input", DR_IN, DT_FSAMPLE}, &Variables::input},
    {{"Gate", DR_IN, DT_FSAMPLE}, &Variables::gate},
    {{"Output", DR_OUT, DT_FSAMPLE}, &Variables::output},
};

// The switch's state, as every open starts it (a host that restarts its
// processing opens an instance again: it then switches and reports as after
// its first open).
struct SwitchState {
    float m_prev_input = 0.0f;
    float m_prev_gate = 0.0f;
    bool m_first_report = true;
    int32_t m_idle_count = 0;
    int32_t m_output_status = ST_CHANGED;
    bool m_winding_down = false;  // ProcessWindDown is installed
    uint32_t m_wind_downs = 0;    // how often it was chosen
};

class Module : public legacy::VXModule_base, private SwitchState {
public:
    explicit Module(VXHostCallback host) : VXModule_base(host) {
        SetProcessFunction(&Module::ProcessGate);
    }

    // The base Open, then the state and process function the constructor
    // left (the same on a first open).
    void Open() override {
        VXModule_base::Open();
        static_cast<SwitchState&>(*this) = SwitchState();
        SetProcessFunction(&Module::ProcessGate);
    }

    bool GetModuleProperties(VXModuleProperties* p) override {
        p->name = "VC Switch";
        p->id = "morwent Voltage Controlled Switch";
        p->about = "VC Switch module V1.3.1\nBuilt for the Vantorix module collection.";
        return true;
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        return legacy::DeclarePinRow(kPins, index, m_pins, p);
    }

    void OnPinStatusChange(legacy::VXPin* pin) override {
        legacy::VXPin* input = GetPin(INPUT);
        if (pin != nullptr && pin->GetIndex() == GATE && input != nullptr &&
            input->CurrentSample() != 0.0f) {
            if (m_first_report) {
                m_output_status = ST_CHANGED;
                m_first_report = false;
            } else {
                m_output_status = ST_STREAMING;
            }
        }
        Report();
        if (m_output_status < ST_STREAMING) {
            InstallWindDown();
        } else {
            InstallGate();
        }
    }

    void ProcessGate(int32_t buffer_offset, int32_t sampleFrames) {
        const float* const input = m_pins.input + buffer_offset;
        const float* const gate = m_pins.gate + buffer_offset;
        float* const output = m_pins.output + buffer_offset;
        for (int32_t k = 0; k < sampleFrames; ++k) {
            const float x = input[k];
            const float g = gate[k];
            if (g > 0.0f) {
                // A gate that opens from any level at or below 0 V counts,
                // a negative one included.
                if (x != 0.0f && (!(m_prev_gate > 0.0f) || m_prev_input == 0.0f)) {
                    m_output_status = ST_STREAMING;
                    Report();
                    InstallGate();
                } else if (x == 0.0f && m_prev_input != 0.0f) {
                    m_output_status = ST_CHANGED;
                    Report();
                }
                output[k] = x;
            } else {
                if (m_prev_gate > 0.0f) {
                    m_output_status = ST_CHANGED;
                    Report();
                }
                output[k] = 0.0f;
            }
            m_prev_input = x;
            m_prev_gate = g;
        }
        if (m_output_status == ST_CHANGED && !m_winding_down) InstallWindDown();
    }

    // Counts down one block of silence from the call after the wind-down was
    // (newly) chosen: a call that chose it again may have passed signal.
    void ProcessWindDown(int32_t buffer_offset, int32_t sampleFrames) {
        const uint32_t chosen = m_wind_downs;
        ProcessGate(buffer_offset, sampleFrames);
        if (m_wind_downs != chosen) return;
        legacy::CountDownToSleep(*this, m_idle_count, sampleFrames,
                                 m_output_status < ST_STREAMING && OnlyAnEventCanChangeOutput());
    }

private:
    // A static gate that is closed silences any input; one that is open
    // passes a static input as it stands. Either way only a status event
    // can change the output, and an event wakes the module.
    bool OnlyAnEventCanChangeOutput() {
        const legacy::VXPin* gate = GetPin(GATE);
        const legacy::VXPin* input = GetPin(INPUT);
        if (gate != nullptr && gate->GetStatus() == ST_STREAMING) return false;
        const bool closed = !(m_prev_gate > 0.0f);
        return closed || input == nullptr || input->GetStatus() != ST_STREAMING;
    }

    void Report() {
        if (legacy::VXPin* out = GetPin(OUTPUT)) out->TransmitStatus(SampleClock(), m_output_status);
    }
    // A fresh countdown of one block whenever the wind-down is chosen anew.
    void InstallWindDown() {
        m_idle_count = BlockSize();
        SetProcessFunction(&Module::ProcessWindDown);
        m_winding_down = true;
        ++m_wind_downs;
    }
    void InstallGate() {
        SetProcessFunction(&Module::ProcessGate);
        m_winding_down = false;
    }

    Variables m_pins{};
};

}  // namespace

VX_EXPORT_LEGACY_MODULE(Module)
