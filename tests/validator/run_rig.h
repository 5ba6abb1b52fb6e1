// One deliverable driven block by block through our host, in one or more
// instances that get the same inputs, with the host's buffers watched while
// it runs.
//
// Every block is cut into stretches at random clocks by host actions
// (Host::ScheduleAction), which run between two process calls. At each cut
// and at the end of every block the rig checks, per instance:
//   - the process calls since the last check wrote no output sample outside
//     their stretch (every other sample is as it was);
//   - no fed input buffer was written (it holds what the host put there);
//   - the guard bytes around every host buffer are intact;
//   - the caller's floating-point control settings are as they were.
// A cut may also change inputs (OnCut), as fuzzing does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fp_control.h"
#include "random.h"
#include "vx_host/vx_host.h"

namespace validator {

struct RunConfig {
    float sample_rate = 44100.0f;
    int32_t block_size = 64;
    int32_t instances = 1;
    bool honour_sleep = true;
    bool flush_denormals = false;
    double cuts_per_block = 1.5;  // random cuts per block, on average
    int32_t max_panel_notifications = 4096;
    bool record_transcript = false;
};

// Fills one block of a fed input: the clock of its first sample, the pin's
// table index, the buffer and the number of frames. Must depend on these
// alone, so that every instance gets the same samples.
using SampleFill = std::function<void(uint32_t clock, int32_t pin, float* buffer, int32_t frames)>;

class RunRig {
public:
    RunRig(const std::string& path, const RunConfig& config, uint64_t seed);
    ~RunRig();

    vxhost::Host& Host() { return *m_host; }
    const RunConfig& Config() const { return m_config; }
    int32_t InstanceCount() const { return static_cast<int32_t>(m_instances.size()); }
    vxhost::Instance& Instance(int32_t i) { return *m_instances.at(i); }

    // Every audio input with an audio-side pin streams from fill, but those
    // for which hold answers true, which keep their value.
    void FeedAudioInputs(SampleFill fill,
                         std::function<bool(const vxhost::PinInfo&)> hold = nullptr);
    // Records every audio output, and the values of every value output at the
    // end of each block.
    void RecordOutputs();
    // Called at every cut of every instance, after the checks, with the
    // instance and the cut's clock; what it queues at that clock arrives
    // before the next stretch.
    void OnCut(std::function<void(vxhost::Instance&, uint32_t clock)> action) {
        m_on_cut = std::move(action);
    }
    void Run(int64_t frames);
    // The blocks run from now on are cut where those run since the rig was
    // made were, block by block (the cuts' random sequence starts again).
    void RepeatCuts() { m_random = Random(m_seed); }

    // Instance i's recorded audio samples, output by output (table order).
    std::vector<std::vector<float>> AudioOutputs(int32_t i) const;
    // Instance i's value outputs, read at the end of every block.
    const std::vector<float>& ValueTrace(int32_t i) const { return m_watch.at(i).values; }
    // Audio output pins (table indices) in the order AudioOutputs gives them.
    std::vector<int32_t> AudioOutputPins() const;
    int64_t ChecksMade() const { return m_checks; }

private:
    struct Watch {
        std::map<int32_t, std::vector<float>> outputs;  // snapshot at the last check
        std::map<int32_t, std::vector<float>> fed;      // what the host fed this block
        int32_t last = 0;                                // position of the last check
        std::vector<float> values;
    };
    void ScheduleCuts(int64_t base, int32_t frames);
    void Snapshot(int32_t i);
    // Checks instance i after the process calls between the last check and
    // position; failures are reported (at most a few per rig).
    void Check(int32_t i, int32_t position, const char* when);
    void Fail(const std::string& message);

    RunConfig m_config;
    uint64_t m_seed;
    Random m_random;
    FpControl m_caller;
    std::unique_ptr<vxhost::Host> m_host;
    std::vector<vxhost::Instance*> m_instances;
    std::vector<Watch> m_watch;
    std::function<void(vxhost::Instance&, uint32_t)> m_on_cut;
    SampleFill m_fill;
    bool m_recording = false;
    int64_t m_base = 0;  // clock of the running block's first sample
    int64_t m_checks = 0;
    int32_t m_failures = 0;
};

// Whether every sample of every output is bit-identical in a and b.
bool SameBits(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b);
bool SameBits(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace validator
