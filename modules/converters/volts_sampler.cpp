#include "volts_sampler.h"

#include <limits>

#include "vx_sdk2/float_to_int.h"
#include "vx_sdk2/idle_countdown.h"
#include "vx_sdk2/volts.h"

namespace converters {

void VoltsSampler::Open() {
    SetProcessFunction(&VoltsSampler::SampleEnd);
    VXModule_base::Open();
    m_sampled = 0.0f;
    m_remaining = 0;
    m_static = true;
    m_pending = false;
    m_sampleRate = SampleRate();
    // One second of samples until the first rate notice.
    m_period = vx::TruncateToInt32(m_sampleRate);
    if (m_period < 1) m_period = 1;
    m_start = m_end = m_sum = 0.0f;
}

void VoltsSampler::OnPinStatusChange(VXPin* pin) {
    if (Is(pin, m_pins.input) || Is(pin, m_pins.method)) {
        StatusStep();
    } else if (Is(pin, m_pins.rate)) {
        RateStep();
    }
}

bool VoltsSampler::InputStreams() {
    const VXPin* input = GetPin(m_pins.input);
    return input != nullptr && input->GetStatus() == ST_STREAMING;
}

void VoltsSampler::QueuePeriod(uint32_t time_stamp) {
    m_pending = true;
    QueueDeferredCall(time_stamp, &VoltsSampler::OnSamplePeriod);
}

void VoltsSampler::StatusStep() {
    m_sum = 0.0f;
    m_count = 0;
    if (InputStreams()) {
        switch (m_pinVariables.method) {
        case METHOD_START: SetProcessFunction(&VoltsSampler::SampleStart); break;
        case METHOD_END: SetProcessFunction(&VoltsSampler::SampleEnd); break;
        case METHOD_START_END: SetProcessFunction(&VoltsSampler::SampleStartEnd); break;
        default: SetProcessFunction(&VoltsSampler::SampleAll); break;
        }
        if (m_static) {
            // A call still pending from before carries the chain on: never
            // two calls per period.
            if (!m_pending) QueuePeriod(SampleClock() + uint32_t(BlockSize()));
            if (VXPin* out = GetPin(m_pins.notified_output))
                out->TransmitStatus(SampleClock(), ST_CHANGED);
        }
        m_static = false;
        return;
    }
    VXPin* input = GetPin(m_pins.input);
    const float current = input != nullptr ? input->CurrentSample() : 0.0f;
    m_sampled = vx::VoltsFromSample(current);
    SendValue();
    // A periodic call still pending sends the input's value as it is now,
    // whichever method, not a period start captured while it streamed.
    m_start = m_end = current;
    m_remaining = BlockSize();
    switch (m_pinVariables.method) {
    case METHOD_START: SetProcessFunction(&VoltsSampler::StaticStart); break;
    case METHOD_END: SetProcessFunction(&VoltsSampler::StaticEnd); break;
    case METHOD_START_END: SetProcessFunction(&VoltsSampler::StaticStartEnd); break;
    default: SetProcessFunction(&VoltsSampler::StaticAll); break;
    }
}

void VoltsSampler::RateStep() {
    // Both tests in float; the clamped rate goes back into the pin variable.
    float& rate = m_pinVariables.rate;
    if (!(rate >= 0.0001f)) rate = 0.0001f;
    if (rate > 500.0f) rate = 100.0f;
    // Samples per period in double, truncated, and kept to at least one
    // sample (a sample rate below the sampling rate) and at most the 32-bit
    // range (a very slow rate at a high sample rate).
    const int32_t period = vx::TruncateToInt32(double(m_sampleRate) / double(rate));
    m_period = period < 1 ? 1 : period;
}

void VoltsSampler::OnSamplePeriod() {
    m_pending = false;
    const bool streams = InputStreams();
    switch (m_pinVariables.method) {
    case METHOD_START:
        m_sampled = float(vx::VoltsFromSample(double(m_start)));
        // The next block captures the next period's first sample; during the
        // run-out the static routine stays, so that the module still sleeps.
        if (streams) SetProcessFunction(&VoltsSampler::SampleStart);
        break;
    case METHOD_END:
        m_sampled = float(vx::VoltsFromSample(double(m_end)));
        break;
    case METHOD_START_END:
        // The mean in double: the halving is exact, so the volts are the
        // sum times 5 rounded once, then to float.
        m_sampled = float(vx::VoltsFromSample((double(m_start) + double(m_end)) * 0.5));
        if (streams) SetProcessFunction(&VoltsSampler::SampleStartEnd);
        break;
    default:
        if (m_count != 0)
            m_sampled = float(vx::VoltsFromSample(double(m_sum)) / double(m_count));
        break;
    }
    SendValue();
    m_count = 0;
    m_sum = 0.0f;
    if (!m_static) {
        QueuePeriod(SampleClock() + uint32_t(m_period));
    } else {
        CallHost(HM_SLEEP);
    }
}

void VoltsSampler::SampleStart(int32_t buffer_offset, int32_t sampleFrames) {
    if (sampleFrames > 0) m_start = m_pinVariables.volts_in[buffer_offset];
    SetProcessFunction(&VoltsSampler::SampleIdle);
}

void VoltsSampler::SampleIdle(int32_t, int32_t) {}

void VoltsSampler::SampleEnd(int32_t buffer_offset, int32_t sampleFrames) {
    if (sampleFrames > 0) m_end = m_pinVariables.volts_in[buffer_offset + sampleFrames - 1];
}

void VoltsSampler::SampleStartEnd(int32_t buffer_offset, int32_t sampleFrames) {
    if (sampleFrames > 0) {
        m_start = m_pinVariables.volts_in[buffer_offset];
        m_end = m_pinVariables.volts_in[buffer_offset + sampleFrames - 1];
    }
    SetProcessFunction(&VoltsSampler::SampleEnd);
}

void VoltsSampler::SampleAll(int32_t buffer_offset, int32_t sampleFrames) {
    const float* const in = m_pinVariables.volts_in + buffer_offset;
    float sum = m_sum;
    for (int32_t i = 0; i < sampleFrames; ++i) sum = sum + in[i];
    m_sum = sum;
    m_count += sampleFrames;
}

void VoltsSampler::RunOut(int32_t sampleFrames) {
    // The run-out ends in this block: the input counts as static again
    // before the module asks to sleep.
    if (m_remaining <= sampleFrames) m_static = true;
    vx::CountDownToSleep(*this, m_remaining, sampleFrames);
}

void VoltsSampler::StaticStart(int32_t, int32_t) {
    m_static = true;
    CallHost(HM_SLEEP);
}

void VoltsSampler::StaticEnd(int32_t buffer_offset, int32_t sampleFrames) {
    SampleEnd(buffer_offset, sampleFrames);
    RunOut(sampleFrames);
}

void VoltsSampler::StaticStartEnd(int32_t buffer_offset, int32_t sampleFrames) {
    StaticEnd(buffer_offset, sampleFrames);
}

void VoltsSampler::StaticAll(int32_t buffer_offset, int32_t sampleFrames) {
    // Once the run-out is over the module has asked to sleep: a host that
    // calls on all the same adds nothing to the period's sum, as a sleeping
    // module adds nothing, so that a pending call sends the same mean.
    if (m_remaining > 0) SampleAll(buffer_offset, sampleFrames);
    RunOut(sampleFrames);
}

}  // namespace converters
