// wave_osc: a multi-waveform oscillator. Twelve band-limited waveforms are
// read from wave tables shared by every instance (computed once and cached
// in the table file), each with a free-running and a hard-synced process
// function; noise and two step-built waveforms complete the sixteen. "Pitch"
// sets the frequency (one volt per octave, 440 Hz at 5 volts, or one volt
// per kHz), "Active" switches the oscillator on, "Sync Phase In" hard-syncs
// it to a master's "Sync Phase Out", "Soft Sync" restarts it at "Initial
// Phase". While inactive it writes one block of silence and then sleeps.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "noise_source.h"
#include "osc_math.h"
#include "step_ring.h"
#include "vx_platform/platform.h"
#include "vx_sdk2/VXGUI_base.h"
#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/pin_declaration.h"
#include "vx_sdk2/vx_export.h"
#include "wave_shapes.h"
#include "wave_tables.h"

namespace {

enum Pin : int32_t {
    HIDDEN_0,
    HIDDEN_1,
    HIDDEN_2,
    HIDDEN_3,
    PITCH,
    PULSE_WIDTH,
    ACTIVE,
    SYNC_PHASE_IN,
    SOFT_SYNC,
    INITIAL_PHASE,
    WAVEFORM,
    FREQ_SCALE,
    OUTPUT,
    SYNC_PHASE_OUT,
    PIN_COUNT
};

// Private pins both sides keep (flag 0x2 is the host's own), then the pins
// the user sees, in the order the host sees them.
constexpr int32_t kHidden = IO_ALSO_DSP | IO_UI_COMMUNICATION | IO_PRIVATE;
const vx::PinDeclaration kPins[PIN_COUNT] = {
    {"", DR_SETTING, DT_CHOICE, "0", "0,1,2", kHidden | 0x2},
    {"", DR_SETTING, DT_STRING, nullptr, nullptr, kHidden | 0x2},
    {"", DR_SETTING, DT_STRING, nullptr, nullptr, kHidden | 0x2},
    {"", DR_SETTING, DT_STRING, nullptr, nullptr, kHidden},
    {"Pitch", DR_IN, DT_FSAMPLE, "5", "10,0.01,10,0.01"},
    {"Pulse Width", DR_IN, DT_FSAMPLE, "0", "10,-10,10,-10"},
    {"Active", DR_IN, DT_FSAMPLE, "0", nullptr},
    {"Sync Phase In", DR_IN, DT_FSAMPLE, "0", nullptr},
    {"Soft Sync", DR_IN, DT_FSAMPLE, "0", nullptr},
    {"Initial Phase", DR_IN, DT_FSAMPLE, "0", nullptr},
    {"Waveform", DR_IN, DT_CHOICE, "0",
     "Sine,Sawtooth,Ramp,Square(PW),Pulse(PW),Bi-Pulse(PW),Triangle,VintageSaw,ExpSaw,"
     "Morph Triangle,Parabola,Saw-Square,BPF Noise,White Noise,Saw minBLEP,Sqr minBlep"},
    {"Freq Scale", DR_SETTING, DT_CHOICE, "0", "1 Volt/Octave,1 Volt/KHz"},
    {"Output", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
    {"Sync Phase Out", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
};

constexpr int16_t kOctaveScale = 0;  // any other Freq Scale value: 1 Volt/KHz
constexpr int32_t kWaveforms = 16;
constexpr int32_t kOldestHost = 95990;
constexpr int32_t kTableMessageId = 0x617465;
constexpr int32_t kTableMessageSize = 300;
constexpr float kHighestThreshold = 0.97f;  // Sqr minBlep's threshold limit

using osc::Wave;

class Module : public VXModule_base {
public:
    Module(VXHostCallback host, int32_t host_data) : VXModule_base(host, host_data) {
        m_last_soft_sync = 0.0f;
        m_running = false;
        m_not_open = 1;
        if (CallHost(HM_HOST_VERSION) < kOldestHost) {
            vxp::MessageBox(
                "Your Vantorix version is too old\nfor this version of VAROza!\nPlease update "
                "Vantorix!",
                "VAROza");
        }
    }

    ~Module() override {
        if (m_holds_tables) osc::ReleaseTables();
    }

    void OnPinStatusChange(VXPin* pin) override {
        switch (pin->GetIndex()) {
        case ACTIVE: {
            const float v = pin->CurrentSample();
            if (v == 0.0f && pin->GetStatus() < ST_STREAMING) {
                m_running = false;
                SelectProcess();
            } else if (!m_running) {
                m_running = true;
                ReportOutputs(ST_STREAMING);
                SelectProcess();
            }
            break;
        }
        case SYNC_PHASE_IN:
            m_sync_streaming = pin->GetStatus() == ST_STREAMING;
            SelectProcess();
            break;
        case SOFT_SYNC: {
            const float v = pin->CurrentSample();
            if (v > 0.0f && m_last_soft_sync <= 0.0f) ResetPhase();
            m_last_soft_sync = v;
            break;
        }
        case WAVEFORM:
            m_last_pitch = 0.0f;
            m_pitch_valid = false;
            SelectProcess();
            break;
        case FREQ_SCALE:
            // The generators read the scale at every pitch computation.
            m_last_pitch = 0.0f;
            m_pitch_valid = false;
            break;
        default:
            break;
        }
    }

    void Open() override {
        if (!m_holds_tables) {
            osc::AcquireTables();
            m_holds_tables = true;
        }
        VXModule_base::Open();
        ReportOutputs(ST_STREAMING);

        m_rate_at_open = SampleRate();
        m_table_size = osc::kRowSize;
        m_table_mask = osc::kRowMask;
        m_sync_streaming = false;
        m_blep_phase = 0.0f;
        m_wave_phase = 0;
        m_last_pitch = 0.0f;
        m_inv_rate = 1.0f / m_rate_at_open;
        // The single-precision reciprocal multiplied out, stored as a float.
        m_khz_factor = osc::Single(m_inv_rate * 10000.0 * osc::kCycle);
        m_noise_seed = osc::kNoiseSeed;
        m_bpf.x1 = m_bpf.x2 = m_bpf.y1 = m_bpf.y2 = 0.0f;
        m_frequency_hz = 0.0f;
        m_steps.index = 0;
        m_steps.count = 0;
        m_pitch_valid = false;
        m_running = false;
        m_not_open = 0;
        m_window_row = 0;

        osc::LoadTables();
        char message[kTableMessageSize] = "Table loaded...";
        CallHost(HM_SEND_TO_GUI, kTableMessageSize, kTableMessageId, message);
        osc::ComputeRateTables(m_rate_at_open, m_increments);

        ResetPhase();
        SelectProcess();
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        if (index < 0 || index >= PIN_COUNT) return false;
        void* const variables[PIN_COUNT] = {
            &m_hidden_0,      &m_hidden_1,   &m_hidden_2,        &m_hidden_3,
            &m_pitch,         &m_pulse_width, &m_active,         &m_sync_phase_in,
            &m_soft_sync,     &m_initial_phase, &m_waveform,     &m_freq_scale,
            &m_output,        &m_sync_phase_out,
        };
        vx::DeclarePin(kPins[index], variables[index], p);
        return true;
    }

    void OnGuiMessage(int32_t, int32_t, void*) override {}

    // ---- Process functions -------------------------------------------------
    void GenerateSilence(int32_t offset, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            m_output[offset + i] = 0.0f;
            m_sync_phase_out[offset + i] = 0.0f;
        }
        // Counts down once per frame, saturating so hours of silence never
        // overflow it.
        if (count > 0) m_countdown = m_countdown > count ? m_countdown - count : 0;
        if (m_countdown <= 0) CallHost(HM_SLEEP);
        // Only the Active handler switches the oscillator off: silence left
        // in place by a Waveform outside the list must not keep it off once
        // a valid Waveform arrives.
    }

    // White noise, one generator value per frame.
    void GenerateWhiteNoise(int32_t offset, int32_t count) {
        float* const output = m_output + offset;
        float* const sync_out = m_sync_phase_out + offset;
        uint32_t seed = m_noise_seed;
        for (int32_t i = 0; i < count; ++i) {
            output[i] = osc::NextNoise(seed);
            sync_out[i] = 0.0f;
        }
        m_noise_seed = seed;
    }

    // White noise through a band-pass at the Pitch frequency, as wide in
    // octaves as |Pulse Width| + 0.005 (read at the call's first frame, also
    // for a call without frames); wider bands play louder.
    void GenerateBpfNoise(int32_t offset, int32_t count) {
        m_bandwidth = osc::Single(std::fabs(m_pulse_width[offset]) + 0.005);
        const float* const pitch = m_pitch + offset;
        float* const output = m_output + offset;
        float* const sync_out = m_sync_phase_out + offset;
        const double gain = m_bandwidth + 0.3;
        for (int32_t i = 0; i < count; ++i) {
            const float v = pitch[i];
            if (!(v == m_last_pitch && m_pitch_valid)) {
                m_last_pitch = v;
                float x;
                const int32_t index = osc::PitchIndex(v, x);
                float f0;
                if (m_freq_scale == kOctaveScale) {
                    const int32_t increment = osc::OctaveIncrement(m_increments, index, x);
                    f0 = osc::Single(m_rate_at_open * static_cast<double>(increment) / osc::kCycle);
                } else {
                    f0 = osc::Single(x * 10000.0);
                }
                m_bpf.Tune(f0, m_rate_at_open, m_bandwidth);
                m_pitch_valid = true;
            }
            const float y = m_bpf.Step(osc::NextNoise(m_noise_seed));
            output[i] = osc::Single(gain * y);
            sync_out[i] = 0.0f;
        }
    }

    // A naive rising saw whose wraps (and sync resets) get band-limited
    // steps; the residual of a wrap is first heard at the next frame.
    void GenerateSawMinBlep(int32_t offset, int32_t count) {
        const float* const pitch = m_pitch + offset;
        const float* const sync_in = m_sync_phase_in + offset;
        float* const output = m_output + offset;
        float* const sync_out = m_sync_phase_out + offset;
        for (int32_t i = 0; i < count; ++i) {
            StepPitch(pitch[i]);
            sync_out[i] = m_blep_phase;
            StepSyncReset(sync_in[i]);
            const float value = m_blep_phase + m_steps.Take();
            // Centred, and lowered by 0.07 x 32 x frequency / rate.
            output[i] = osc::Single(
                value - 0.5 - static_cast<double>(32.0f / (m_rate_at_open / m_frequency_hz)) * 0.07);
            AdvanceStepPhase(nullptr);
        }
    }

    // A naive square, high above the threshold (1 + w) / 2 up to 0.97, with
    // band-limited steps at its rise, its fall at the wrap and sync resets;
    // the steps of this frame's advance reach this frame already.
    void GenerateSquareMinBlep(int32_t offset, int32_t count) {
        const float* const pitch = m_pitch + offset;
        const float* const pulse_width = m_pulse_width + offset;
        const float* const sync_in = m_sync_phase_in + offset;
        float* const output = m_output + offset;
        float* const sync_out = m_sync_phase_out + offset;
        for (int32_t i = 0; i < count; ++i) {
            StepPitch(pitch[i]);
            sync_out[i] = m_blep_phase;
            StepSyncReset(sync_in[i]);
            float threshold = osc::Single((1.0 + pulse_width[i]) * 0.5);
            if (threshold > kHighestThreshold) threshold = kHighestThreshold;
            float level = 0.0f;
            if (m_blep_phase > threshold) {
                level = 1.0f;
                if (!m_threshold_passed) {
                    m_steps.InsertStep(-1.0f, (m_blep_phase - threshold) / m_blep_increment);
                    m_threshold_passed = true;
                }
            }
            AdvanceStepPhase(&level);
            output[i] = osc::Single((level + m_steps.Take()) - 0.5);
        }
    }

private:
    typedef void (Module::*Generator)(int32_t, int32_t);

    void ReportOutputs(int32_t status) {
        const uint32_t clock = SampleClock();
        if (VXPin* pin = GetPin(OUTPUT)) pin->TransmitStatus(clock, status);
        if (VXPin* pin = GetPin(SYNC_PHASE_OUT)) pin->TransmitStatus(clock, status);
    }

    float InitialPhase() {
        VXPin* pin = GetPin(INITIAL_PHASE);
        return pin ? pin->CurrentSample() : 0.0f;
    }

    // Restarts both phases at the Initial Phase input's current sample.
    void ResetPhase() {
        const float p0 = InitialPhase();
        m_wave_phase = osc::PhaseWordFromCycles(p0);
        m_blep_phase = p0 > 0.0f ? p0 : 0.0f;
    }

    // The process functions by Waveform: the twelve table waveforms run
    // free or hard-synced; the noise and step generators handle Sync Phase
    // In themselves.
    template <bool kSync>
    static const Generator* Generators() {
        static const Generator kTable[kWaveforms] = {
            &Module::RunTable<Wave::Sine, kSync>,
            &Module::RunTable<Wave::Sawtooth, kSync>,
            &Module::RunTable<Wave::Ramp, kSync>,
            &Module::RunTable<Wave::Square, kSync>,
            &Module::RunTable<Wave::Pulse, kSync>,
            &Module::RunTable<Wave::BiPulse, kSync>,
            &Module::RunTable<Wave::Triangle, kSync>,
            &Module::RunTable<Wave::VintageSaw, kSync>,
            &Module::RunTable<Wave::ExpSaw, kSync>,
            &Module::RunTable<Wave::MorphTriangle, kSync>,
            &Module::RunTable<Wave::Parabola, kSync>,
            &Module::RunTable<Wave::SawSquare, kSync>,
            &Module::GenerateBpfNoise,
            &Module::GenerateWhiteNoise,
            &Module::GenerateSawMinBlep,
            &Module::GenerateSquareMinBlep,
        };
        return kTable;
    }

    void SelectProcess() {
        m_last_master_phase = 0.0f;
        m_pitch_valid = false;
        ResetPhase();
        if (m_running) {
            const int32_t w = m_waveform;
            // A Waveform outside the list leaves the current function; so
            // does a missing table, which no generator may read.
            if (w >= 0 && w < kWaveforms && osc::TablesReady()) {
                const Generator* const generators =
                    m_sync_streaming ? Generators<true>() : Generators<false>();
                SetProcessFunction(generators[w]);
            }
        } else {
            m_countdown = BlockSize();
            SetProcessFunction(&Module::GenerateSilence);
            ReportOutputs(ST_CHANGED);
        }
        if (m_not_open == 1) SetProcessFunction(&Module::GenerateSilence);
    }

    // ---- Step generators ------------------------------------------------------
    // Frequency and per-frame advance in cycles from a new Pitch sample; both
    // scales take the limited magnitude.
    void StepPitch(float v) {
        if (v == m_last_pitch && m_pitch_valid) return;
        m_last_pitch = v;
        float x;
        const int32_t index = osc::PitchIndex(v, x);
        if (m_freq_scale == kOctaveScale) {
            const osc::WaveTables& t = osc::Tables();
            const float u = x * 32768.0f;  // exact
            const double a = t.frequency[index];
            m_frequency_hz = osc::Single(a + (u - index) * (t.frequency[index + 1] - a));
            m_blep_increment = m_inv_rate * m_frequency_hz;
        } else {
            m_frequency_hz = x * 10000.0f;
            m_blep_increment = x * 10000.0f * m_inv_rate;
        }
        m_pitch_valid = true;
    }

    // A fall of Sync Phase In is the master's wrap: the phase restarts where
    // it would be s / (master's step) frames after it, and the drop of the
    // old phase gets its step. A master step of 0 or less (a Sync Phase In
    // outside [0, 1)) restarts at phase 0.
    void StepSyncReset(float s) {
        if (m_last_master_phase > s) {
            const float delta = s + 1.0f - m_last_master_phase;
            const float c = delta > 0.0f ? s / delta : 0.0f;
            const float drop = m_blep_phase;
            m_blep_phase = c * m_blep_increment;
            m_steps.InsertStep(drop, c);
        }
        m_last_master_phase = s;
    }

    // Advances the step phase; each wrap gets its step (and, for the
    // square, ends the high part). A phase that is not finite restarts at
    // 0; one of 64 cycles or more keeps only its fraction and one wrap, so
    // the loop always ends.
    void AdvanceStepPhase(float* level) {
        float phi = m_blep_phase + m_blep_increment;
        if (!std::isfinite(phi)) phi = 0.0f;
        if (phi >= 64.0f) phi = phi - std::floor(phi) + 1.0f;
        while (phi >= 1.0f) {
            m_blep_phase = phi - 1.0f;
            m_steps.InsertStep(1.0f, m_blep_phase / m_blep_increment);
            if (level) {
                *level = 0.0f;
                m_threshold_passed = false;
            }
            phi = m_blep_phase;
        }
        m_blep_phase = phi;
    }

    // ---- Table generators ---------------------------------------------------
    // Increment and row for a new Pitch sample, on the current scale.
    void ComputePitch(float v, int32_t& increment, int32_t& row) const {
        const osc::WaveTables& t = osc::Tables();
        float x;
        const int32_t index = osc::PitchIndex(v, x);
        if (m_freq_scale == kOctaveScale) {
            increment = osc::OctaveIncrement(m_increments, index, x);
            row = t.note_row[index];
        } else {
            increment = osc::KhzIncrement(v, m_khz_factor);
            row = t.khz_row[index];
        }
    }

    // The per-frame loop of a table generator; the state lives in locals
    // while it runs, and the pitch and soft-sync steps cost one comparison
    // each while their inputs stand still.
    template <Wave W, bool kSync>
    void RunTable(int32_t offset, int32_t count) {
        if (count <= 0) return;
        const osc::WaveTables& t = osc::Tables();
        const float* const pitch = m_pitch + offset;
        const float* const pulse_width = m_pulse_width + offset;
        const float* const soft_sync = m_soft_sync + offset;
        const float* const sync_in = m_sync_phase_in + offset;
        float* const output = m_output + offset;
        float* const sync_out = m_sync_phase_out + offset;

        // Offset and gain from the call's first Pulse Width sample.
        uint32_t pw_offset = 0;
        float gain = 0.0f;
        if (osc::UsesOffset(W)) {
            const double scale =
                W == Wave::MorphTriangle ? osc::kMorphOffsetScale : osc::kOffsetScale;
            pw_offset = osc::PulseOffset(pulse_width[0], scale);
            if (W == Wave::MorphTriangle) gain = osc::MorphGain(t.inverse_sine, pw_offset);
        }

        int32_t phase = m_wave_phase;
        int32_t increment = m_wave_increment;
        int32_t row = m_wave_row;
        float last_pitch = m_last_pitch;
        bool pitch_valid = m_pitch_valid;
        float last_soft_sync = m_last_soft_sync;
        float last_master_phase = m_last_master_phase;
        int32_t window_row = m_window_row;
        osc::FrameRows rows = RowsAt(t, row);
        for (int32_t i = 0; i < count; ++i) {
            // Pitch step: a NaN sample never equals the last one.
            const float v = pitch[i];
            if (!(v == last_pitch && pitch_valid)) {
                last_pitch = v;
                ComputePitch(v, increment, row);
                pitch_valid = true;
                rows = RowsAt(t, row);
            }
            // Soft-sync step: a rise above 0 restarts at Initial Phase.
            const float s = soft_sync[i];
            if (s > 0.0f && last_soft_sync <= 0.0f) {
                const float p0 = InitialPhase();
                phase = osc::PhaseWordFromCycles(p0);
                m_blep_phase = p0 > 0.0f ? p0 : 0.0f;
            }
            last_soft_sync = s;
            // A reset from an Initial Phase outside [0, 1) wraps like an advance.
            phase &= osc::kPhaseMask;
            sync_out[i] = osc::CyclesFromPhase(phase);
            float window = 1.0f;
            if (kSync) {
                const float s = sync_in[i];
                if (last_master_phase > s) {
                    phase = SyncReset(s, last_master_phase, increment, window_row, t);
                }
                last_master_phase = s;
                window = osc::SyncWindow(t.sync_window + window_row, s);
            }
            double value = osc::WaveValue<W>(rows, static_cast<uint32_t>(phase), pw_offset, gain,
                                             pulse_width[i]);
            // The hard-synced VintageSaw has the other polarity.
            if (kSync && W == Wave::VintageSaw) value = -value;
            output[i] = osc::Single(kSync ? value * window : value);
            // Two's complement: a negative increment wraps downward.
            phase = static_cast<int32_t>((static_cast<uint32_t>(phase) +
                                          static_cast<uint32_t>(increment)) &
                                         osc::kPhaseMask);
        }
        m_wave_phase = phase;
        m_wave_increment = increment;
        m_wave_row = row;
        m_last_pitch = last_pitch;
        m_pitch_valid = pitch_valid;
        m_last_soft_sync = last_soft_sync;
        m_last_master_phase = last_master_phase;
        m_window_row = window_row;
    }

    // The master wrapped since the last frame: the slave's phase restarts at
    // what it covered since the wrap, s / (master's step) frames back, and
    // the window shape follows the master's octave. A master step of 0 or
    // less (a Sync Phase In outside [0, 1)) restarts at 0 and keeps the shape.
    int32_t SyncReset(float s, float last_master_phase, int32_t increment,
                      int32_t& window_row, const osc::WaveTables& t) const {
        const float delta = s + 1.0f - last_master_phase;
        if (!(delta > 0.0f)) return 0;
        const float master_hz = m_rate_at_open * delta;
        const int32_t phase = osc::LowerRound(static_cast<float>(increment) * s / delta);
        const int32_t k = osc::LowerRound(master_hz / 10000.0f * 32768.0f) & 0x7FFF;
        const int32_t shape = t.octave_shape[k];
        // The window table has shapes 0 to 8; higher octaves use the last.
        window_row = shape < osc::kLastWindowRow ? shape : osc::kLastWindowRow;
        return phase & static_cast<int32_t>(osc::kPhaseMask);
    }

    static osc::FrameRows RowsAt(const osc::WaveTables& t, int32_t row) {
        return {t.saw + row, t.triangle + row, t.vintage_saw + row, t.parabola + row, t.sine};
    }

    // ---- Members, in the order the working state is laid out ---------------
    float* m_pitch = nullptr;
    float* m_pulse_width = nullptr;
    float* m_sync_phase_in = nullptr;
    float* m_output = nullptr;
    float* m_sync_phase_out = nullptr;
    float* m_soft_sync = nullptr;
    float* m_initial_phase = nullptr;
    float m_last_soft_sync = 0.0f;
    uint32_t m_noise_seed = 22222;
    float* m_active = nullptr;
    bool m_sync_streaming = false;
    bool m_running = false;
    float m_last_master_phase = 0.0f;
    float m_rate_at_open = 44100.0f;
    int32_t m_wave_phase = 0;
    int32_t m_wave_increment = 0;
    // Variables of the hidden pins; nothing reads them. The text pins' hold
    // the address of the host's text.
    int16_t m_hidden_0 = 0;
    const char* m_hidden_3 = nullptr;
    const char* m_hidden_1 = nullptr;
    const char* m_hidden_2 = nullptr;
    int32_t m_not_open = 1;
    float m_blep_phase = 0.0f;
    int32_t m_wave_row = 0;
    int32_t m_table_size = osc::kRowSize;
    int32_t m_table_mask = osc::kRowMask;
    int16_t m_waveform = 0;
    int16_t m_freq_scale = kOctaveScale;
    float m_inv_rate = 0.0f;
    float m_khz_factor = 0.0f;
    float m_last_pitch = 0.0f;
    int32_t m_countdown = 0;
    bool m_pitch_valid = false;
    int32_t m_window_row = 0;
    // Noise and step generators.
    float m_bandwidth = 0.0f;    // band-pass width in octaves
    osc::BandPass m_bpf;         // coefficients and history
    float m_frequency_hz = 0.0f;
    float m_blep_increment = 0.0f;  // cycles per frame
    osc::StepRing m_steps;       // pending step residuals
    bool m_threshold_passed = false;
    // This instance holds a share of the tables (acquired in open).
    bool m_holds_tables = false;
    // Phase increments per pitch index for this instance's rate: kept per
    // instance, so that an instance opened at another rate retunes no other.
    int32_t m_increments[osc::kPitchTableSize] = {};
};

// The panel side: a black box, redrawn when the audio side reports its
// tables loaded and on every 128th idle tick.
class GuiModule : public VXGUI_base {
public:
    GuiModule(VXHostCallback host, int32_t host_data) : VXGUI_base(host, host_data) {
        CallHost(HG_REQUEST_4);
        CallHost(HG_REQUEST_3, 100, 20);
        CallHost(HG_REQUEST_11);
        m_idle_ticks = 0;
    }

    ~GuiModule() override { CallHost(HG_SET_IDLE, 0); }

    void Initialise(bool restored) override {
        VXGUI_base::Initialise(restored);
        CallHost(HG_SET_IDLE, 1);
    }

    // size holds width and height; the fill covers one pixel more of each.
    void Paint(int32_t device_context, int32_t* size) override {
        if (size == nullptr) return;
        const vxp::Brush black = vxp::CreateSolidBrush(0);
        const vxp::Rect rect = {0, 0, size[0] + 1, size[1] + 1};
        vxp::FillRect(device_context, rect, black);
        vxp::DeleteBrush(black);
    }

    bool OnIdle() override {
        if (m_idle_ticks == 0) CallHost(HG_REDRAW);
        m_idle_ticks = (m_idle_ticks + 1) % kIdleTicksPerRedraw;
        return true;
    }

    void OnDspMessage(int32_t, int32_t, void*) override { CallHost(HG_REDRAW); }

private:
    static constexpr int32_t kIdleTicksPerRedraw = 128;
    int32_t m_idle_ticks = 0;  // idle ticks modulo 128
};

const vx::Identity kIdentity = {"VARoza", "VARoza", "", 2230, false, 256};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, GuiModule)
