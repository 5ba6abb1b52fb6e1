// midi_to_control: turns a MIDI note stream into three control signals: a
// gate (1.0 while any note is held), the pitch of the newest note still held
// (one volt per octave, 5 volts at note 69) plus pitch bend, and that note's
// velocity. Held notes sit on a last-note-priority stack of 64 entries, so
// releasing the newest note falls back to the one pressed before it.
//
// MIDI events change the values at their time stamps and report each change
// to the host; the process function writes the values into the buffers and
// lets the module sleep one block after the last change.

#include <cstdint>
#include <cstring>

#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/idle_countdown.h"
#include "vx_sdk2/pin_table.h"
#include "vx_sdk2/vx_export.h"

namespace {

enum Pin : int32_t { MIDI_IN, CHANNEL, BEND_RANGE, RETRIGGER, GATE, PITCH, VELOCITY };

enum Retrigger : int16_t { RETRIGGER_ON = 0, RETRIGGER_OFF = 1 };

struct Variables {
    int16_t channel = 0;
    int16_t bend_range = 2;
    int16_t retrigger = RETRIGGER_ON;
    float* gate_out = nullptr;
    float* pitch_out = nullptr;
    float* velocity_out = nullptr;
};

// The pins in the order the host sees them; no pin sets a flag.
const vx::PinRow<Variables> kPins[] = {
    {{"MIDI In", DR_IN, DT_MIDI_STREAM, nullptr, nullptr}},
    {{"Channel", DR_IN, DT_CHOICE, "0", "All,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"},
     &Variables::channel},
    {{"Bend Range", DR_IN, DT_CHOICE, "2", "range 0,12"}, &Variables::bend_range},
    {{"Retrigger", DR_IN, DT_CHOICE, "0", "On,Off"}, &Variables::retrigger},
    {{"Gate", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::gate_out},
    {{"Pitch", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::pitch_out},
    {{"Velocity", DR_OUT, DT_FSAMPLE, nullptr, nullptr}, &Variables::velocity_out},
};

const vx::Identity kIdentity = {"wk:DUVO2DO", "wk:DUVO2DO", "v1.1", VX_SDK_VERSION_2230};

constexpr int32_t kStackSize = 64;

// Sample units: 1.0 = 10 volts. The constants are 32-bit floats; the
// expressions using them are evaluated in double and rounded to float once.
constexpr float kSemitone = 0.008333334f;   // a twelfth of a volt
constexpr float kCentre = 0.5f;             // 5 volts at note 69
constexpr float kVelocityStep = 0.007874016f;  // 1/127
constexpr float kBendScale = 0.0001220703125f;  // 1/8192
constexpr int32_t kCentreKey = 69;
constexpr int32_t kBendCentre = 8192;

float KeyPitch(int32_t key) {
    return static_cast<float>(static_cast<double>(key - kCentreKey) * kSemitone + kCentre);
}

float VelocityLevel(int32_t velocity) {
    return static_cast<float>(static_cast<double>(velocity) * kVelocityStep);
}

float BendOffset(int32_t value, int32_t range) {
    return static_cast<float>(static_cast<double>(value - kBendCentre) *
                              (static_cast<double>(range) * kSemitone) * kBendScale);
}

// Whether two floats differ in their bits (so -0.0 and 0.0 differ).
bool Differs(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) != 0;
}

struct Note {
    uint8_t key;
    uint8_t velocity;
};

class Module : public VXModule_base {
public:
    Module(VXHostCallback host, int32_t host_data) : VXModule_base(host, host_data) {}

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        return vx::DeclarePinRow(kPins, index, m_pins, p);
    }

    void Open() override {
        VXModule_base::Open();
        RestartOutputs();
        m_note_count = 0;
        m_gate = m_last_gate = 0.0f;
        m_note_pitch = m_last_note_pitch = 0.0f;
        m_bend = m_last_bend = 0.0f;
        m_velocity = m_last_velocity = 0.0f;
        m_retrigger_pending = false;
    }

    void OnPinStatusChange(VXPin* pin) override {
        // A new channel ends the notes of the old one. Bend Range takes
        // effect with the next bend, Retrigger with the next note.
        if (pin->GetIndex() == CHANNEL && m_note_count > 0) AllNotesOff(SampleClock());
    }

    void OnMidiMessage(uint32_t t, int32_t message, int16_t) override {
        const int32_t status = message & 0xF0;
        if (status == 0xF0) return;  // system messages
        if (m_pins.channel != 0 && (message & 0x0F) != m_pins.channel - 1) return;
        const int32_t key = (message >> 8) & 0xFF;
        const int32_t value = (message >> 16) & 0xFF;
        switch (status) {
        case 0x90:
            if (value > 0) {
                NoteOn(key, value, t);
            } else {
                NoteOff(key, t);
            }
            break;
        case 0x80:
            NoteOff(key, t);
            break;
        case 0xB0:
            // All Sound Off (120, value 0), and All Notes Off with the mode
            // messages after it (123 to 127).
            if ((key == 120 && value == 0) || key >= 123) AllNotesOff(t);
            break;
        case 0xE0:
            PitchBend(value * 128 + key, t);
            break;
        default:
            break;
        }
    }

    // The retrigger gap written in this call adds its sample to the count
    // before the call's frames are counted down; the count stops at 0, so a
    // host that keeps calling never overflows it.
    void ProcessOutputs(int32_t buffer_offset, int32_t sampleFrames) {
        WriteOutputs(buffer_offset, sampleFrames);
        vx::CountDownToSleep(*this, m_idle_count, sampleFrames);
    }

private:
    void NoteOn(int32_t key, int32_t velocity, uint32_t t) {
        if (m_note_count >= kStackSize) return;
        m_notes[m_note_count++] = Note{static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)};

        m_gate = 1.0f;
        if (Differs(m_gate, m_last_gate)) {
            Report(GATE, t);
        } else if (m_pins.retrigger == RETRIGGER_ON) {
            // A one-sample gap in the gate at the new note's sample.
            Report(GATE, t);
            Report(GATE, t + 1);
            m_retrigger_pending = true;
        }
        m_last_gate = m_gate;
        TopNoteChanged(t);
        RestartOutputs();
    }

    void NoteOff(int32_t key, uint32_t t) {
        if (m_note_count == 1 && m_notes[0].key == key) {
            AllNotesOff(t);
            return;
        }
        if (m_note_count < 2) return;
        int32_t found = 0;
        while (found < m_note_count && m_notes[found].key != key) ++found;
        if (found == m_note_count) return;
        const bool top = found == m_note_count - 1;
        for (int32_t i = found; i + 1 < m_note_count; ++i) m_notes[i] = m_notes[i + 1];
        --m_note_count;
        if (!top) return;  // an older note went; the sounding one stays
        TopNoteChanged(t);
        RestartOutputs();
    }

    void AllNotesOff(uint32_t t) {
        m_gate = 0.0f;
        m_note_count = 0;
        if (Differs(m_gate, m_last_gate)) {
            Report(GATE, t);
            RestartOutputs();
        }
        m_last_gate = m_gate;
    }

    void PitchBend(int32_t value, uint32_t t) {
        m_bend = BendOffset(value, m_pins.bend_range);
        if (Differs(m_bend, m_last_bend)) {
            Report(PITCH, t);
            RestartOutputs();
        }
        m_last_bend = m_bend;
    }

    // Pitch and velocity follow the top of the stack.
    void TopNoteChanged(uint32_t t) {
        const Note& top = m_notes[m_note_count - 1];
        m_note_pitch = KeyPitch(top.key);
        if (Differs(m_note_pitch, m_last_note_pitch)) Report(PITCH, t);
        m_last_note_pitch = m_note_pitch;
        m_velocity = VelocityLevel(top.velocity);
        if (Differs(m_velocity, m_last_velocity)) Report(VELOCITY, t);
        m_last_velocity = m_velocity;
    }

    void Report(int32_t pin, uint32_t t) {
        if (VXPin* p = GetPin(pin)) p->TransmitStatus(t, ST_CHANGED);
    }

    // Writes the values for at least one more block before sleeping.
    void RestartOutputs() {
        m_idle_count = BlockSize();
        SetProcessFunction(&Module::ProcessOutputs);
    }

    void WriteOutputs(int32_t buffer_offset, int32_t sampleFrames) {
        float* const gate = m_pins.gate_out + buffer_offset;
        float* const pitch = m_pins.pitch_out + buffer_offset;
        float* const velocity = m_pins.velocity_out + buffer_offset;
        const float pitch_value = m_note_pitch + m_bend;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            if (m_retrigger_pending) {
                gate[i] = 0.0f;
                m_retrigger_pending = false;
                ++m_idle_count;  // the gap costs one more sample before sleep
            } else {
                gate[i] = m_gate;
            }
            pitch[i] = pitch_value;
            velocity[i] = m_velocity;
        }
    }

    Variables m_pins;
    Note m_notes[kStackSize] = {};
    int16_t m_note_count = 0;
    float m_gate = 0.0f;
    float m_last_gate = 0.0f;
    float m_note_pitch = 0.0f;  // of the top note, without bend
    float m_last_note_pitch = 0.0f;
    float m_bend = 0.0f;
    float m_last_bend = 0.0f;
    float m_velocity = 0.0f;
    float m_last_velocity = 0.0f;
    bool m_retrigger_pending = false;  // the next gate sample written is 0.0
    int32_t m_idle_count = 0;          // samples to write before asking to sleep
};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
