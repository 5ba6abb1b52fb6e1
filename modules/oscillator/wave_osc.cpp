// wave_osc: a multi-waveform oscillator. Twelve band-limited waveforms are
// read from wave tables shared by every instance (computed once and cached
// in the table file), each with a free-running and a hard-synced process
// function; noise and two step-built waveforms complete the sixteen. "Pitch"
// sets the frequency (one volt per octave, 440 Hz at 5 volts, or one volt
// per kHz), "Active" switches the oscillator on, "Sync Phase In" hard-syncs
// it to a master's "Sync Phase Out", "Soft Sync" restarts it at "Initial
// Phase". While inactive it writes one block of silence and then sleeps.

#include <cstdint>

#include "vx_platform/platform.h"
#include "vx_sdk2/VXGUI_base.h"
#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/idle_countdown.h"
#include "vx_sdk2/pin_table.h"
#include "vx_sdk2/vx_export.h"
#include "wave_generator.h"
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

struct Variables {
    float* pitch = nullptr;
    float* pulse_width = nullptr;
    float* sync_phase_in = nullptr;
    float* output = nullptr;
    float* sync_phase_out = nullptr;
    float* soft_sync = nullptr;
    float* initial_phase = nullptr;
    float* active = nullptr;
    // Variables of the hidden pins; nothing reads them. The text pins' hold
    // the address of the host's text.
    int16_t hidden_0 = 0;
    const char* hidden_1 = nullptr;
    const char* hidden_2 = nullptr;
    const char* hidden_3 = nullptr;
    int16_t waveform = 0;
    int16_t freq_scale = 0;
};

// Private pins both sides keep (flag 0x2 is the host's own), then the pins
// the user sees, in the order the host sees them.
constexpr int32_t kHidden = IO_ALSO_DSP | IO_UI_COMMUNICATION | IO_PRIVATE;
const vx::PinRow<Variables> kPins[PIN_COUNT] = {
    {{"", DR_SETTING, DT_CHOICE, "0", "0,1,2", kHidden | 0x2}, &Variables::hidden_0},
    {{"", DR_SETTING, DT_STRING, nullptr, nullptr, kHidden | 0x2}, &Variables::hidden_1},
    {{"", DR_SETTING, DT_STRING, nullptr, nullptr, kHidden | 0x2}, &Variables::hidden_2},
    {{"", DR_SETTING, DT_STRING, nullptr, nullptr, kHidden}, &Variables::hidden_3},
    {{"Pitch", DR_IN, DT_FSAMPLE, "5", "10,0.01,10,0.01"}, &Variables::pitch},
    {{"Pulse Width", DR_IN, DT_FSAMPLE, "0", "10,-10,10,-10"}, &Variables::pulse_width},
    {{"Active", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::active},
    {{"Sync Phase In", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::sync_phase_in},
    {{"Soft Sync", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::soft_sync},
    {{"Initial Phase", DR_IN, DT_FSAMPLE, "0", nullptr}, &Variables::initial_phase},
    {{"Waveform", DR_IN, DT_CHOICE, "0",
      "Sine,Sawtooth,Ramp,Square(PW),Pulse(PW),Bi-Pulse(PW),Triangle,VintageSaw,ExpSaw,"
      "Morph Triangle,Parabola,Saw-Square,BPF Noise,White Noise,Saw minBLEP,Sqr minBlep"},
     &Variables::waveform},
    {{"Freq Scale", DR_SETTING, DT_CHOICE, "0", "1 Volt/Octave,1 Volt/KHz"},
     &Variables::freq_scale},
    {{"Output", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::output},
    {{"Sync Phase Out", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::sync_phase_out},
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
        m_osc.last_soft_sync = 0.0f;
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
            if (v > 0.0f && m_osc.last_soft_sync <= 0.0f) m_osc.ResetPhase(InitialPhase());
            m_osc.last_soft_sync = v;
            break;
        }
        case WAVEFORM:
            m_osc.ForgetPitch();
            SelectProcess();
            break;
        case FREQ_SCALE:
            // The generators read the scale at every pitch computation.
            m_osc.ForgetPitch();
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

        m_osc.Open(SampleRate());
        m_sync_streaming = false;
        m_running = false;
        m_not_open = 0;

        osc::LoadTables();
        char message[kTableMessageSize] = "Table loaded...";
        CallHost(HM_SEND_TO_GUI, kTableMessageSize, kTableMessageId, message);
        osc::ComputeRateTables(m_osc.rate, m_osc.increments);

        m_osc.ResetPhase(InitialPhase());
        SelectProcess();
    }

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        return vx::DeclarePinRow(kPins, index, m_pins, p);
    }

    void OnGuiMessage(int32_t, int32_t, void*) override {}

    // ---- Process functions -------------------------------------------------
    // Writes zeros; after one block of them, asks to sleep on every call.
    void GenerateSilence(int32_t offset, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            m_pins.output[offset + i] = 0.0f;
            m_pins.sync_phase_out[offset + i] = 0.0f;
        }
        // A call without frames counts none (a negative count none either).
        vx::CountDownToSleep(*this, m_countdown, count > 0 ? count : 0);
        // Only the Active handler switches the oscillator off: silence left
        // in place by a Waveform outside the list must not keep it off once
        // a valid Waveform arrives.
    }

    void GenerateWhiteNoise(int32_t offset, int32_t count) {
        m_osc.RunWhiteNoise(BuffersAt(offset), count);
    }

    void GenerateBpfNoise(int32_t offset, int32_t count) {
        m_osc.RunBpfNoise(BuffersAt(offset), count, OctaveScale());
    }

    void GenerateSawMinBlep(int32_t offset, int32_t count) {
        m_osc.RunSawMinBlep(BuffersAt(offset), count, OctaveScale());
    }

    void GenerateSquareMinBlep(int32_t offset, int32_t count) {
        m_osc.RunSquareMinBlep(BuffersAt(offset), count, OctaveScale());
    }

    // The twelve table waveforms, free-running or hard-synced.
    template <Wave W, bool kSync>
    void GenerateTable(int32_t offset, int32_t count) {
        m_osc.RunTable<W, kSync>(BuffersAt(offset), count, OctaveScale(),
                                 [this] { return InitialPhase(); });
    }

private:
    typedef void (Module::*Generator)(int32_t, int32_t);

    osc::FrameBuffers BuffersAt(int32_t offset) const {
        return {m_pins.pitch + offset,     m_pins.pulse_width + offset,
                m_pins.sync_phase_in + offset, m_pins.soft_sync + offset,
                m_pins.output + offset,    m_pins.sync_phase_out + offset};
    }

    bool OctaveScale() const { return m_pins.freq_scale == kOctaveScale; }

    void ReportOutputs(int32_t status) {
        const uint32_t clock = SampleClock();
        if (VXPin* pin = GetPin(OUTPUT)) pin->TransmitStatus(clock, status);
        if (VXPin* pin = GetPin(SYNC_PHASE_OUT)) pin->TransmitStatus(clock, status);
    }

    float InitialPhase() {
        VXPin* pin = GetPin(INITIAL_PHASE);
        return pin ? pin->CurrentSample() : 0.0f;
    }

    // The process functions by Waveform: the twelve table waveforms run
    // free or hard-synced; the noise and step generators handle Sync Phase
    // In themselves.
    template <bool kSync>
    static const Generator* Generators() {
        static const Generator kTable[kWaveforms] = {
            &Module::GenerateTable<Wave::Sine, kSync>,
            &Module::GenerateTable<Wave::Sawtooth, kSync>,
            &Module::GenerateTable<Wave::Ramp, kSync>,
            &Module::GenerateTable<Wave::Square, kSync>,
            &Module::GenerateTable<Wave::Pulse, kSync>,
            &Module::GenerateTable<Wave::BiPulse, kSync>,
            &Module::GenerateTable<Wave::Triangle, kSync>,
            &Module::GenerateTable<Wave::VintageSaw, kSync>,
            &Module::GenerateTable<Wave::ExpSaw, kSync>,
            &Module::GenerateTable<Wave::MorphTriangle, kSync>,
            &Module::GenerateTable<Wave::Parabola, kSync>,
            &Module::GenerateTable<Wave::SawSquare, kSync>,
            &Module::GenerateBpfNoise,
            &Module::GenerateWhiteNoise,
            &Module::GenerateSawMinBlep,
            &Module::GenerateSquareMinBlep,
        };
        return kTable;
    }

    // Every selection restarts the phase at Initial Phase and computes the
    // pitch anew.
    void SelectProcess() {
        m_osc.Restart(InitialPhase());
        if (m_running) {
            const int32_t w = m_pins.waveform;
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

    Variables m_pins;
    osc::WaveGenerator m_osc;  // phases, pitch cache, step ring and noise
    bool m_sync_streaming = false;
    bool m_running = false;
    int32_t m_not_open = 1;
    int32_t m_countdown = 0;
    // This instance holds a share of the tables (acquired in open).
    bool m_holds_tables = false;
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
