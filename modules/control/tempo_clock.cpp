// tempo_clock: a clock generator. A 32-bit phase accumulator runs at the
// frequency on "Freq" (hertz, or beats per minute) and drives a square
// "Clock" of +-5 volts and a single-sample 5-volt "Impulse" every "Cycles"
// clock cycles. A rising "Reset", seen when some pin reports a status
// change, restarts the cycle and fires an impulse. "Freq", "Cycles" and
// "Reset" are read once per call, at its first sample. Built on framework
// revision 2150.

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "clock_phase.h"
#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/idle_countdown.h"
#include "vx_sdk2/pin_table.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { FREQ, RESET, CYCLES, CLOCK, IMPULSE, MODE };

struct Variables {
    float* freq_in = nullptr;
    float* reset_in = nullptr;
    float* cycles_in = nullptr;
    float* clock_out = nullptr;
    float* impulse_out = nullptr;
    int16_t mode = 0;
};

// The pins in the order the host sees them; no pin sets a flag.
const vx::PinRow<Variables> kPins[] = {
    {{"Freq", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::freq_in},
    {{"Reset", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::reset_in},
    {{"Cycles", DR_IN, DT_FSAMPLE, "16", "32,1,32,1"}, &Variables::cycles_in},
    {{"Clock", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::clock_out},
    {{"Impulse", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::impulse_out},
    {{"Mode", DR_IN, DT_CHOICE, "0", "Hz,BPM"}, &Variables::mode},
};

class Module : public VXModule_base {
public:
    Module(VXHostCallback host, int32_t host_data) : VXModule_base(host, host_data) {}

    void OnPinStatusChange(VXPin*) override {
        int32_t status = ST_STREAMING;

        // A rising "Reset": its value now against its value at the start of
        // the last call (0 before the first call, so a high "Reset" at start
        // restarts, which only repeats what open did).
        VXPin* reset = GetPin(RESET);
        if (reset && !(m_last_reset > 0.0f) && reset->CurrentSample() > 0.0f) m_clock.Restart();

        VXPin* mode = GetPin(MODE);
        if (mode && mode->GetStatus() == ST_CHANGED) {
            m_phase_factor = clock_phase::PhaseFactor(SampleRate(), m_pins.mode);
        }

        // A static "Freq" at or below 0 (or NaN) winds the clock down, once
        // nothing can move the outputs any more: the phase stands still (a
        // negative frequency runs it backwards and keeps it running), and
        // neither "Cycles" (which may fire the impulse of a standing clock)
        // nor "Reset" (whose value at each call a later notification looks
        // back at) streams. A streaming "Freq" may pass through 0 at this
        // moment and carries on.
        VXPin* freq = GetPin(FREQ);
        if (freq && freq->GetStatus() != ST_STREAMING && !(freq->CurrentSample() > 0.0f) &&
            clock_phase::IncrementFor(freq->CurrentSample(), m_phase_factor).step == 0 &&
            !vx::Streams(*this, CYCLES) && !vx::Streams(*this, RESET)) {
            status = ST_CHANGED;
        }

        for (int32_t out : {CLOCK, IMPULSE}) {
            if (VXPin* pin = GetPin(out)) pin->TransmitStatus(SampleClock(), status);
        }
        if (status < ST_STREAMING) {
            m_idle_count = BlockSize();
            SetProcessFunction(&Module::ProcessClockIdle);
        } else {
            SetProcessFunction(&Module::ProcessClock);
        }
    }

    void Open() override {
        VXModule_base::Open();
        SetProcessFunction(&Module::ProcessClock);
        m_phase_factor = clock_phase::PhaseFactor(SampleRate(), m_pins.mode);
        m_clock.Restart();
        for (int32_t out : {CLOCK, IMPULSE}) {
            if (VXPin* pin = GetPin(out)) pin->TransmitStatus(SampleClock(), ST_CHANGED);
        }
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        return vx::DeclarePinRow(kPins, index, m_pins, p);
    }

    void ProcessClock(int32_t buffer_offset, int32_t sampleFrames) {
        const clock_phase::Increment inc =
            clock_phase::IncrementFor(m_pins.freq_in[buffer_offset], m_phase_factor);
        const uint32_t cycles = clock_phase::CyclesFor(m_pins.cycles_in[buffer_offset]);
        m_last_reset = m_pins.reset_in[buffer_offset];

        float* const clock = m_pins.clock_out + buffer_offset;
        float* const impulse = m_pins.impulse_out + buffer_offset;
        clock_phase::Accumulator acc = m_clock;
        for (int32_t i = 0; i < sampleFrames; ++i) acc.Step(inc, cycles, clock[i], impulse[i]);
        m_clock = acc;
    }

    // Keeps the clock running for one more block, then asks to sleep.
    void ProcessClockIdle(int32_t buffer_offset, int32_t sampleFrames) {
        ProcessClock(buffer_offset, sampleFrames);
        vx::CountDownToSleep(*this, m_idle_count, sampleFrames);
    }

private:
    Variables m_pins;
    clock_phase::Accumulator m_clock;  // phase and cycles since the last impulse
    float m_phase_factor = 0.0f;       // phase increment per sample for an input of 1.0
    float m_last_reset = 0.0f;         // "Reset" at the first sample of the last call
    int32_t m_idle_count = 0;          // samples the idle variant runs before it sleeps
};

const vx::Identity kIdentity = {"GV-Clock", "GV-Clock",
                                "Clock v1.3\n"
                                "\n"
                                "Quick Help:\n"
                                "Freq - Frequency of the clock cycle\n"
                                "Reset - Resets clock cycle and sends 'Impulse'\n"
                                "Cycles - Number of clock cycles between an 'Impulse'\n"
                                "Clock - Connect to clock input on a sequencer (0V/5V)\n"
                                "Impulse - Single-sample 5V impulse every 'Cycles' cycles",
                                VX_SDK_VERSION_2150};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
