// One built deliverable in a host of its own, every output it records kept:
// the common rig of the module tests (deliverables found as module_path.h
// says).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "module_path.h"
#include "vx_host/vx_host.h"

namespace vxtest {

inline vxhost::HostConfig RigConfig(float sample_rate = 44100.0f, int32_t block_size = 64,
                                    bool transcript = true) {
    vxhost::HostConfig config;
    config.sample_rate = sample_rate;
    config.block_size = block_size;
    config.record_transcript = transcript;
    return config;
}

// The instance is named "m"; Set, Feed, Record and Out name its pins.
struct ModuleRig {
    explicit ModuleRig(const std::string& deliverable,
                       const vxhost::HostConfig& config = RigConfig(),
                       const vxhost::InstanceOptions& options = vxhost::InstanceOptions())
        : host(config), module(host.AddInstance(ModulePath(deliverable), "m", options)) {}

    void Set(const std::string& pin, const std::string& text) { host.SetPinValue("m", pin, text); }
    void Set(const std::string& pin, double volts) { host.SetPinValue("m", pin, volts); }
    void Feed(const std::string& pin, std::vector<float> samples) {
        host.FeedInput("m", pin, std::move(samples));
    }
    void Record(const std::string& pin) { host.RecordOutput("m", pin); }
    const std::vector<float>& Out(const std::string& pin) const { return host.Recorded("m", pin); }
    // frames samples, MO_OPEN again (Host::Reopen, as a host restarting its
    // processing sends it), and frames samples more.
    void RunOpenedTwice(int64_t frames) {
        host.Run(frames);
        host.Reopen("m");
        host.Run(frames);
    }
    // The module's requests to the host with this opcode, oldest first.
    std::vector<vxhost::TranscriptEntry> Requests(int32_t opcode) const {
        return host.GetTranscript().Requests(module.Id(), opcode);
    }

    vxhost::Host host;
    vxhost::Instance& module;
};

}  // namespace vxtest
