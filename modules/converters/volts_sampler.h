// VoltsSampler: the audio side of volts_to_choice and volts_to_bool. It
// samples the input "Volts" once per period by the "Sampling Method" setting
// (the period's first sample, its last, their mean, or the mean of all) at
// "Sampling Rate (Hz)", and hands each value, in volts, to the module's
// SendValue. While the input streams a chain of deferred calls, one per
// period, does the sampling; when it turns static the current value goes out
// at once, the module runs one more block and then sleeps.
#pragma once

#include <cstdint>

#include "vx_sdk2/VXModule_base.h"

namespace converters {

enum SamplingMethod : int16_t { METHOD_START = 0, METHOD_END = 1, METHOD_START_END = 2,
                                METHOD_ALL = 3 };

constexpr const char* kSamplingMethodList = "Start,End,Start/End,All";

// The module's audio-side indexes of the pins the sampler uses.
struct SamplerPins {
    int32_t input;            // "Volts"
    int32_t method;           // "Sampling Method"
    int32_t rate;             // "Sampling Rate (Hz)"
    int32_t notified_output;  // told ST_CHANGED when streaming starts
};

// The pin variables the sampler reads. A module's own pin variables derive
// from them, so that its one pin table names them all.
struct SamplerVariables {
    float* volts_in = nullptr;    // "Volts"
    int16_t method = METHOD_END;  // "Sampling Method"
    float rate = 40.0f;           // "Sampling Rate (Hz)", clamped in place
};

class VoltsSampler : public VXModule_base {
public:
    // variables: the module's pin variables, which live as long as it does.
    VoltsSampler(VXHostCallback host, int32_t host_data, SamplerPins pins,
                 SamplerVariables& variables)
        : VXModule_base(host, host_data), m_pinVariables(variables), m_pins(pins) {}

    void Open() override;
    void OnPinStatusChange(VXPin* pin) override;

    // The periodic call.
    void OnSamplePeriod();

    // Block routines, while the input streams and during the run-out.
    void SampleStart(int32_t buffer_offset, int32_t sampleFrames);
    void SampleIdle(int32_t buffer_offset, int32_t sampleFrames);
    void SampleEnd(int32_t buffer_offset, int32_t sampleFrames);
    void SampleStartEnd(int32_t buffer_offset, int32_t sampleFrames);
    void SampleAll(int32_t buffer_offset, int32_t sampleFrames);
    void StaticStart(int32_t buffer_offset, int32_t sampleFrames);
    void StaticEnd(int32_t buffer_offset, int32_t sampleFrames);
    void StaticStartEnd(int32_t buffer_offset, int32_t sampleFrames);
    void StaticAll(int32_t buffer_offset, int32_t sampleFrames);

protected:
    // Sends m_sampled on: the module's one operation.
    virtual void SendValue() = 0;
    // Whether pin is the one at this audio-side index.
    bool Is(const VXPin* pin, int32_t index) { return pin != nullptr && pin == GetPin(index); }

    SamplerVariables& m_pinVariables;
    float m_sampled = 0.0f;  // volts

private:
    void StatusStep();
    void RateStep();
    void QueuePeriod(uint32_t time_stamp);
    bool InputStreams();
    void RunOut(int32_t sampleFrames);

    SamplerPins m_pins;
    float m_start = 0.0f;  // sample units (1.0 = 10 V)
    float m_end = 0.0f;
    float m_sum = 0.0f;  // rounded to float after each addition
    int32_t m_count = 0;
    int32_t m_remaining = 0;
    bool m_static = true;
    bool m_pending = false;  // a periodic call is queued
    int32_t m_period = 44100;
    float m_sampleRate = 44100.0f;
};

}  // namespace converters
