// state_variable_filter: a two-integrator state-variable filter with
// low-pass, high-pass, band-pass and band-reject outputs from one input.
// "Pitch" sets the cutoff (one volt per octave, 440 Hz at 5 volts, or one
// volt per kHz), "Resonance" the damping (4 dB per volt, or Q directly). Both
// become coefficients every "Resolution" samples, and only when they changed.
// When "Signal" stops streaming the filter rings out: its outputs stream on
// until they have settled for a whole block, then report static, and the
// filter asks the host to let it sleep.

#include <cstdint>

#include "svf_math.h"
#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/block_countdown.h"
#include "vx_sdk2/pin_table.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t {
    SIGNAL,
    PITCH,
    RESONANCE,
    FREQ_SCALE,
    RESO_IS,
    LOWPASS,
    HIGHPASS,
    BANDPASS,
    BANDREJECT,
    RESOLUTION,
    PIN_COUNT
};

enum FreqScale : int16_t { SCALE_OCTAVE = 0, SCALE_KHZ = 1 };
enum ResoIs : int16_t { RESO_LEVEL = 0, RESO_Q = 1 };

// Where the host writes each pin's buffer address or setting value.
struct Variables {
    float* signal = nullptr;
    float* pitch = nullptr;
    float* resonance = nullptr;
    int16_t freq_scale = SCALE_OCTAVE;
    int16_t reso_is = RESO_LEVEL;
    float* lowpass = nullptr;
    float* highpass = nullptr;
    float* bandpass = nullptr;
    float* bandreject = nullptr;
    int16_t resolution = 4;
};

// The pins in the order the host sees them; no pin sets a flag. "Resolution"
// holds the number of samples between coefficient refreshes.
const vx::PinRow<Variables> kPins[PIN_COUNT] = {
    {{"Signal", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::signal},
    {{"Pitch", DR_IN, DT_FSAMPLE, "5", nullptr}, &Variables::pitch},
    {{"Resonance", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::resonance},
    {{"Freq Scale", DR_SETTING, DT_CHOICE, nullptr, "1 Volt/Octave,1 Volt/kHz"},
     &Variables::freq_scale},
    {{"Reso is", DR_SETTING, DT_CHOICE, "0", "1 Volt/4 dB,Q"}, &Variables::reso_is},
    {{"Lowpass", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::lowpass},
    {{"Highpass", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::highpass},
    {{"Bandpass", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::bandpass},
    {{"Bandreject", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::bandreject},
    {{"Resolution", DR_SETTING, DT_CHOICE, "4",
      "Samplerate=1,Samplerate/2=2,Samplerate/4=4,Samplerate/8=8"},
     &Variables::resolution},
};

// Marks the last pitch and resonance as unknown, so the next refresh
// recomputes both coefficients.
constexpr float kRecompute = -10000.0f;

class Module : public VXModule_base {
public:
    Module(VXHostCallback host, int32_t host_data) : VXModule_base(host, host_data) {}
    ~Module() override {}

    void OnPinStatusChange(VXPin*) override {
        // Any pin's event recomputes both coefficients at the next refresh,
        // which also carries a new "Freq Scale" or "Reso is" into them.
        m_last_pitch = kRecompute;
        m_last_res = kRecompute;

        // Only "Signal" decides: a streaming signal keeps the filter
        // streaming, a static one lets it ring out and then sleep. Either
        // way the outputs stream from here: a new signal value, pitch or
        // resonance may set the filter ringing, and only the ring-out tells
        // when they have settled.
        const VXPin* signal = GetPin(SIGNAL);
        const int32_t status = signal ? signal->GetStatus() : ST_STATIC;
        ReportOutputs(SampleClock(), ST_STREAMING);

        const bool khz = m_pins.freq_scale != SCALE_OCTAVE;
        if (status == ST_STREAMING) {
            SetProcessFunction(khz ? &Module::process_khz : &Module::process_octave);
        } else {
            m_idle_count = BlockSize();
            SetProcessFunction(khz ? &Module::process_khz_idle : &Module::process_octave_idle);
        }
    }

    void Open() override {
        VXModule_base::Open();
        // The status events that follow open pick the final function.
        SetProcessFunction(&Module::process_octave);
        m_w0 = 6.2831855f / SampleRate();
        m_last_pitch = kRecompute;
        m_last_res = kRecompute;
        m_refresh_count = 1;  // the first sample refreshes
        // Every open starts from rest with the coefficients unset, as the
        // constructor leaves them: an instance opened again (by a host that
        // restarts its processing) runs as after its first open.
        m_low = m_band = m_high = 0.0f;
        m_f = m_q = m_fmax = m_hz = 0.0f;
        // Starts from the default; the host writes the stored choice into the
        // variable again with the setting's status event, which follows open.
        m_pins.resolution = 4;
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        return vx::DeclarePinRow(kPins, index, m_pins, p);
    }

    // Streaming process functions, one per pitch scale, and their idle
    // variants that ring out and then ask to sleep.
    void process_octave(int32_t buffer_offset, int32_t sampleFrames) {
        Filter<SCALE_OCTAVE>(buffer_offset, sampleFrames);
    }
    void process_khz(int32_t buffer_offset, int32_t sampleFrames) {
        Filter<SCALE_KHZ>(buffer_offset, sampleFrames);
    }
    void process_octave_idle(int32_t buffer_offset, int32_t sampleFrames) {
        RingOutThenHold<SCALE_OCTAVE>(buffer_offset, sampleFrames);
    }
    void process_khz_idle(int32_t buffer_offset, int32_t sampleFrames) {
        RingOutThenHold<SCALE_KHZ>(buffer_offset, sampleFrames);
    }

private:
    void ReportOutputs(uint32_t clock, int32_t status) {
        for (int32_t out = LOWPASS; out <= BANDREJECT; ++out) {
            if (VXPin* pin = GetPin(out)) pin->TransmitStatus(clock, status);
        }
        m_outputs_static = status != ST_STREAMING;
    }

    // The idle variants: the filter runs until its outputs have settled for
    // the static signal (RingOut), then reports them static and asks to
    // sleep on every call. A host that calls on all the same gets the
    // outputs held, as a host that lets the filter sleep holds them, and the
    // state stays as it was: both go on alike from the next status event.
    template <FreqScale kScale>
    void RingOutThenHold(int32_t buffer_offset, int32_t sampleFrames) {
        if (m_outputs_static) {
            Hold(buffer_offset, sampleFrames);
        } else {
            Filter<kScale>(buffer_offset, sampleFrames);
            RingOut(buffer_offset, sampleFrames);
        }
        if (m_outputs_static) CallHost(HM_SLEEP);
    }

    // The countdown of the ring-out: a block of samples from the status
    // event, restarted at every sample whose outputs have not yet settled.
    // Once it has run out, every output has stayed within svf::kSettled of
    // its steady state for a whole block: they report static from the next
    // sample on. A filter whose state is NaN or infinite never settles and
    // streams on.
    void RingOut(int32_t buffer_offset, int32_t sampleFrames) {
        int32_t settled = 0;  // settled samples at the end of the stretch
        while (settled < sampleFrames && SettledAt(buffer_offset + sampleFrames - 1 - settled))
            ++settled;
        if (settled < sampleFrames) m_idle_count = BlockSize();
        if (vx::CountDownFrames(m_idle_count, settled))
            ReportOutputs(SampleClock() + uint32_t(sampleFrames), ST_STATIC);
    }

    // The last sample of every output again, from the state that made it.
    void Hold(int32_t buffer_offset, int32_t sampleFrames) {
        const float low = m_low, high = m_high, band = m_band, reject = m_high + m_low;
        for (int32_t i = buffer_offset; i < buffer_offset + sampleFrames; ++i) {
            m_pins.lowpass[i] = low;
            m_pins.highpass[i] = high;
            m_pins.bandpass[i] = band;
            m_pins.bandreject[i] = reject;
        }
    }

    bool SettledAt(int32_t i) const {
        return svf::settled(m_pins.signal[i], m_pins.lowpass[i], m_pins.highpass[i],
                            m_pins.bandpass[i], m_pins.bandreject[i]);
    }

    // The recursion over one stretch, with a coefficient refresh every
    // "Resolution" samples. The state lives in locals during the loop.
    template <FreqScale kScale>
    void Filter(int32_t buffer_offset, int32_t sampleFrames) {
        const float* const signal = m_pins.signal + buffer_offset;
        const float* const pitch = m_pins.pitch + buffer_offset;
        const float* const resonance = m_pins.resonance + buffer_offset;
        float* const lowpass = m_pins.lowpass + buffer_offset;
        float* const highpass = m_pins.highpass + buffer_offset;
        float* const bandpass = m_pins.bandpass + buffer_offset;
        float* const bandreject = m_pins.bandreject + buffer_offset;
        // A resolution of 0 (not in the list) wraps the 16-bit countdown: the
        // next refresh then comes 65536 samples later.
        const uint16_t resolution = static_cast<uint16_t>(m_pins.resolution);

        uint16_t countdown = m_refresh_count;
        float f = m_f;
        float q = m_q;
        float low = m_low;
        float band = m_band;
        float high = m_high;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            if (--countdown == 0) {
                Refresh<kScale>(pitch[i], resonance[i]);
                f = m_f;
                q = m_q;
                countdown = resolution;
            }
            // Each step rounds to float, in this order.
            low = low + f * band;
            high = (signal[i] - low) - q * band;
            band = band + f * high;
            lowpass[i] = low;
            highpass[i] = high;
            bandpass[i] = band;
            bandreject[i] = high + low;
        }
        m_refresh_count = countdown;
        m_low = low;
        m_band = band;
        m_high = high;
    }

    // Turns changed "Pitch" and "Resonance" samples into coefficients. The
    // frequency coefficient never exceeds the stability limit of the current
    // damping, whichever of the two changed.
    template <FreqScale kScale>
    void Refresh(float p, float v) {
        if (p != m_last_pitch) {
            m_hz = kScale == SCALE_OCTAVE ? svf::octave_to_hz(p) : svf::khz_to_hz(p);
            m_f = Limited(m_hz * m_w0);
            m_last_pitch = p;
        }
        if (v != m_last_res) {
            m_q = m_pins.reso_is == RESO_Q ? svf::damping_from_q(v) : svf::damping_from_level(v);
            m_fmax = svf::frequency_limit(m_q);
            m_f = Limited(m_w0 * m_hz);
            m_last_res = v;
        }
    }

    float Limited(float f) const { return f > m_fmax ? m_fmax : f; }

    // Recursion state: low-pass and band-pass integrators, last high-pass.
    float m_low = 0.0f;
    float m_band = 0.0f;
    float m_high = 0.0f;
    // Coefficients: frequency, damping (1/Q), 2 pi / sample rate, and the
    // largest frequency coefficient stable with the current damping. The
    // first refresh after open computes all of them.
    float m_f = 0.0f;
    float m_q = 0.0f;
    float m_w0 = 0.0f;
    float m_fmax = 0.0f;
    Variables m_pins;
    float m_last_pitch = kRecompute;
    float m_last_res = kRecompute;
    float m_hz = 0.0f;  // cutoff from the last pitch computation
    uint16_t m_refresh_count = 1;  // samples left until the next refresh
    int32_t m_idle_count = 0;  // settled samples the idle variant runs before it sleeps
    // The outputs last reported static: the filter has settled and holds.
    bool m_outputs_static = false;
};

const vx::Identity kIdentity = {
    "Wendrick VUR", "wk:VUR",
    "Wendrick State Variable Filter v1.0\n\nSee included .txt for info.", 2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
