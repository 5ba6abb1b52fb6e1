// Invariants: the same run gives the same bits in a fresh process; finite
// input gives finite output (unless the exceptions table documents
// otherwise); and the host's denormal flush, like every module call, hands
// the caller's floating-point control back as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "exceptions.h"
#include "fp_control.h"
#include "reference_run.h"
#include "rig_inputs.h"
#include "run_rig.h"
#include "target.h"
#include "vx_host/denormal_flush.h"

using namespace validator;

namespace {

// Runs this program on the deliverable in a new process and reads the
// digest it prints.
std::string DigestInFreshProcess() {
    const std::string command = TheTarget().self + " '--module=" + TheTarget().path +
                                "' --seed=" + std::to_string(TheTarget().seed) + " --digest";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "(could not start: " + command + ")";
    char line[128] = {};
    std::string out;
    while (std::fgets(line, sizeof line, pipe) != nullptr) out += line;
    pclose(pipe);
    return out;
}

std::string DigestText(uint64_t digest) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "digest %016llx\n", static_cast<unsigned long long>(digest));
    return buffer;
}

}  // namespace

// First in the group, so that this process, like the fresh one, runs the
// reference before anything else touched the library.
TEST(Invariants, SameRunInAFreshProcessGivesTheSameBits) {
    const std::string here = DigestText(ReferenceDigest(TheTarget().path, TheTarget().seed));
    EXPECT_EQ(DigestInFreshProcess(), here) << "seed " << TheTarget().seed;
}

TEST(Invariants, FiniteInputGivesFiniteOutput) {
    for (float rate : {8000.0f, 44100.0f, 192000.0f}) {
        RunConfig config;
        config.sample_rate = rate;
        const uint64_t seed = DeriveSeed(TheTarget().seed, "finite " + std::to_string(int(rate)));
        RunRig rig(TheTarget().path, config, seed);
        rig.FeedAudioInputs(SeededSamples(seed, Range::Tame));
        rig.RecordOutputs();
        ChangeOneValueAtEachCut(rig, seed, Range::Tame);
        rig.Run(32768);
        const vxhost::Instance& m = rig.Instance(0);
        const std::vector<int32_t> pins = rig.AudioOutputPins();
        const std::vector<std::vector<float>> outputs = rig.AudioOutputs(0);
        for (size_t o = 0; o < pins.size(); ++o) {
            const std::string& pin = m.Pin(pins[o]).info.name;
            if (FindException(TheTarget().name, Check::Finite, pin) != nullptr) continue;
            for (size_t i = 0; i < outputs[o].size(); ++i) {
                if (std::isfinite(outputs[o][i])) continue;
                ADD_FAILURE() << rate << " Hz: output '" << pin << "' sample " << i << " is "
                              << outputs[o][i] << " (seed " << TheTarget().seed << ")";
                break;
            }
        }
        const std::vector<float>& values = rig.ValueTrace(0);
        for (size_t i = 0; i < values.size(); ++i) {
            if (std::isfinite(values[i])) continue;
            if (FindException(TheTarget().name, Check::Finite, "*") != nullptr) break;
            ADD_FAILURE() << rate << " Hz: a value output is " << values[i] << " after block "
                          << i << " (seed " << TheTarget().seed << ")";
            break;
        }
    }
}

TEST(Invariants, DenormalFlushHandsBackTheCallersControlExactly) {
    // An unusual rounding mode (toward zero), to be handed back bit for bit
    // after every process call while the host flushes denormals around it.
    const uint32_t saved = vxhost::ReadMxcsr();
    const uint32_t caller = saved | 0x6000u;
    vxhost::WriteMxcsr(caller);
    {
        RunConfig config;
        config.flush_denormals = true;
        const uint64_t seed = DeriveSeed(TheTarget().seed, "flush");
        RunRig rig(TheTarget().path, config, seed);
        rig.FeedAudioInputs(SeededSamples(seed, Range::Wild));
        rig.Run(2048);  // the rig checks the control word at every cut
    }
    EXPECT_EQ(vxhost::ReadMxcsr() & ~kMxcsrStickyFlags, caller & ~kMxcsrStickyFlags);
    vxhost::WriteMxcsr(saved);
}
