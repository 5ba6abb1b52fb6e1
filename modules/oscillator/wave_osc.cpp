// wave_osc: a multi-waveform oscillator. Twelve band-limited waveforms are
// read from wave tables shared by every instance (computed once and cached
// in the table file), each with a free-running and a hard-synced process
// function; noise and two step-built waveforms complete the sixteen. "Pitch"
// sets the frequency (one volt per octave, 440 Hz at 5 volts, or one volt
// per kHz), "Active" switches the oscillator on, "Sync Phase In" hard-syncs
// it to a master's "Sync Phase Out", "Soft Sync" restarts it at "Initial
// Phase". While inactive it writes one block of silence and then sleeps.

#include <cstdint>
#include <cstring>

#include "osc_math.h"
#include "vx_platform/platform.h"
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
        m_noise_seed = 22222;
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
        m_running = false;
    }

    void GenerateSine(int32_t o, int32_t n) { RunTable<Wave::Sine, false>(o, n); }
    void GenerateSawtooth(int32_t o, int32_t n) { RunTable<Wave::Sawtooth, false>(o, n); }
    void GenerateRamp(int32_t o, int32_t n) { RunTable<Wave::Ramp, false>(o, n); }
    void GenerateSquare(int32_t o, int32_t n) { RunTable<Wave::Square, false>(o, n); }
    void GeneratePulse(int32_t o, int32_t n) { RunTable<Wave::Pulse, false>(o, n); }
    void GenerateBiPulse(int32_t o, int32_t n) { RunTable<Wave::BiPulse, false>(o, n); }
    void GenerateTriangle(int32_t o, int32_t n) { RunTable<Wave::Triangle, false>(o, n); }
    void GenerateVintageSaw(int32_t o, int32_t n) { RunTable<Wave::VintageSaw, false>(o, n); }
    void GenerateExpSaw(int32_t o, int32_t n) { RunTable<Wave::ExpSaw, false>(o, n); }
    void GenerateMorphTriangle(int32_t o, int32_t n) {
        RunTable<Wave::MorphTriangle, false>(o, n);
    }
    void GenerateParabola(int32_t o, int32_t n) { RunTable<Wave::Parabola, false>(o, n); }
    void GenerateSawSquare(int32_t o, int32_t n) { RunTable<Wave::SawSquare, false>(o, n); }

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

    void SelectProcess() {
        static const Generator kFree[kWaveforms] = {
            &Module::GenerateSine,     &Module::GenerateSawtooth,   &Module::GenerateRamp,
            &Module::GenerateSquare,   &Module::GeneratePulse,      &Module::GenerateBiPulse,
            &Module::GenerateTriangle, &Module::GenerateVintageSaw, &Module::GenerateExpSaw,
            &Module::GenerateMorphTriangle, &Module::GenerateParabola,
            &Module::GenerateSawSquare, nullptr, nullptr, nullptr, nullptr,
        };
        m_last_master_phase = 0.0f;
        m_pitch_valid = false;
        ResetPhase();
        if (m_running) {
            const int32_t w = m_waveform;
            // Without every table there is nothing a generator may read.
            if (w >= 0 && w < kWaveforms && kFree[w] && osc::TablesReady()) {
                SetProcessFunction(kFree[w]);
            }
        } else {
            m_countdown = BlockSize();
            SetProcessFunction(&Module::GenerateSilence);
            ReportOutputs(ST_CHANGED);
        }
        if (m_not_open == 1) SetProcessFunction(&Module::GenerateSilence);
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
            const double value = osc::WaveValue<W>(rows, static_cast<uint32_t>(phase), pw_offset,
                                                   gain, pulse_width[i]);
            output[i] = osc::Single(value);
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
    // This instance holds a share of the tables (acquired in open).
    bool m_holds_tables = false;
    // Phase increments per pitch index for this instance's rate: kept per
    // instance, so that an instance opened at another rate retunes no other.
    int32_t m_increments[osc::kPitchTableSize] = {};
};

const vx::Identity kIdentity = {"VARoza", "VARoza", "", 2230, false, 256};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
