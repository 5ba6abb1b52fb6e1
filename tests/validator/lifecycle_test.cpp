// Lifecycle: instances created, opened and closed many times over; several
// instances at once, each of which must run exactly as it would alone; and
// instances of one library at different sample rates side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exceptions.h"
#include "fp_control.h"
#include "pin_changes.h"
#include "rig_inputs.h"
#include "run_rig.h"
#include "scratch_directory.h"
#include "target.h"

using namespace validator;

namespace {

constexpr int32_t kCycles = 1000;
constexpr int64_t kFrames = 4096;

vxhost::HostConfig QuietConfig() {
    vxhost::HostConfig config;
    config.record_transcript = false;
    config.print_messages = false;
    config.cache_directory = ScratchDirectory();
    return config;
}

struct Solo {
    std::vector<std::vector<float>> audio;
    std::vector<float> values;
};

// A run of `instances` instances at once with the seed's inputs and changes.
RunRig& Prepare(RunRig& rig, uint64_t seed) {
    rig.FeedAudioInputs(SeededSamples(seed, Range::Tame));
    rig.RecordOutputs();
    ChangeOneValueAtEachCut(rig, seed, Range::Tame);
    return rig;
}

Solo RunAlone(float rate, uint64_t seed) {
    RunConfig config;
    config.sample_rate = rate;
    RunRig rig(TheTarget().path, config, seed);
    Prepare(rig, seed).Run(kFrames);
    return Solo{rig.AudioOutputs(0), rig.ValueTrace(0)};
}

void ExpectLikeAlone(RunRig& rig, int32_t i, const Solo& alone, const std::string& what) {
    if (FindException(TheTarget().name, Check::Instances, "*") != nullptr) return;
    EXPECT_TRUE(SameBits(rig.AudioOutputs(i), alone.audio))
        << what << ": instance " << i << "'s audio outputs differ from a run alone (seed "
        << TheTarget().seed << ")";
    EXPECT_TRUE(SameBits(rig.ValueTrace(i), alone.values))
        << what << ": instance " << i << "'s value outputs differ from a run alone (seed "
        << TheTarget().seed << ")";
}

}  // namespace

TEST(Lifecycle, CreateOpenCloseAThousandTimes) {
    const bool panel = HasPanelSide(TheTarget().path);
    const FpControl caller = ReadFpControl();
    // The first cycles load and unload the library each time; the rest keep
    // it loaded, as a host does while a patch plays.
    std::shared_ptr<vxhost::Library> kept;
    for (int32_t cycle = 0; cycle < kCycles; ++cycle) {
        if (cycle == 10) kept = vxhost::Library::Load(TheTarget().path);
        vxhost::Host host(QuietConfig());
        host.AddInstance(TheTarget().path, "m");
        // Every fourth instance is closed unopened, as a host does after a scan.
        if (cycle % 4 == 3) continue;
        if (panel && cycle % 2 == 0) host.OpenPanel("m", cycle % 8 == 0);
        host.RunBlock();
        ASSERT_EQ(ReadFpControl(), caller) << "cycle " << cycle;
    }
    EXPECT_EQ(ReadFpControl(), caller);
}

TEST(Lifecycle, TwoAndEightInstancesRunAsEachWouldAlone) {
    const uint64_t seed = DeriveSeed(TheTarget().seed, "instances");
    const Solo alone = RunAlone(44100.0f, seed);
    for (int32_t count : {2, 8}) {
        RunConfig config;
        config.instances = count;
        RunRig rig(TheTarget().path, config, seed);
        Prepare(rig, seed).Run(kFrames);
        for (int32_t i = 0; i < count; ++i)
            ExpectLikeAlone(rig, i, alone, std::to_string(count) + " instances");
    }
}

TEST(Lifecycle, InstancesAtDifferentRatesRunSideBySide) {
    const uint64_t seed = DeriveSeed(TheTarget().seed, "rates");
    const float kRates[] = {8000.0f, 44100.0f, 192000.0f};
    std::vector<Solo> alone;
    for (float rate : kRates) alone.push_back(RunAlone(rate, seed));
    std::vector<std::unique_ptr<RunRig>> rigs;
    for (float rate : kRates) {
        RunConfig config;
        config.sample_rate = rate;
        rigs.push_back(std::make_unique<RunRig>(TheTarget().path, config, seed));
        Prepare(*rigs.back(), seed);
    }
    // Block by block in turn: the instances share the library meanwhile.
    for (int64_t done = 0; done < kFrames; done += 64)
        for (auto& rig : rigs) rig->Run(64);
    for (size_t r = 0; r < rigs.size(); ++r)
        ExpectLikeAlone(*rigs[r], 0, alone[r], std::to_string(int(kRates[r])) + " Hz");
}
