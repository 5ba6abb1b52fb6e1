// The pin buffers of one call of the oscillator's process function, as its
// generators read and write them.
#pragma once

namespace osc {

// The pin buffers of one call, from the call's first frame on.
struct FrameBuffers {
    const float* pitch;
    const float* pulse_width;
    const float* sync_in;
    const float* soft_sync;
    float* output;
    float* sync_out;
};

}  // namespace osc
