// Lifecycle: instances created, opened and closed many times over; several
// instances at once, each of which must run exactly as it would alone;
// instances of one library at different sample rates side by side; and an
// instance opened a second time, which must run as after its first open.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "exceptions.h"
#include "fp_control.h"
#include "pin_changes.h"
#include "pin_values.h"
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

namespace {

// The MIDI messages an output sent, clocks counted from start.
std::vector<std::pair<int64_t, int32_t>> MidiSince(const std::vector<vxhost::TimedMidi>& sent,
                                                   int64_t start, int64_t end) {
    std::vector<std::pair<int64_t, int32_t>> out;
    for (const vxhost::TimedMidi& m : sent)
        if (m.clock >= start && m.clock < end) out.emplace_back(m.clock - start, m.message);
    return out;
}

// The module's requests of one kind, (clock counted from start, index,
// value), in the order made.
std::vector<std::array<int64_t, 3>> RequestsSince(const vxhost::Host& host,
                                                  const vxhost::Instance& m, int32_t opcode,
                                                  int64_t start, int64_t end) {
    std::vector<std::array<int64_t, 3>> out;
    for (const vxhost::TranscriptEntry& e : host.GetTranscript().Requests(m.Id(), opcode))
        if (e.clock >= start && e.clock < end) out.push_back({e.clock - start, e.index, e.value});
    return out;
}

template <typename T>
std::vector<T> Half(const std::vector<T>& v, bool second) {
    const size_t n = v.size() / 2;
    return second ? std::vector<T>(v.begin() + n, v.end())
                  : std::vector<T>(v.begin(), v.begin() + n);
}

}  // namespace

TEST(Lifecycle, OpenedAgainItRunsAsAfterItsFirstOpen) {
    // A run of kFrames, MO_OPEN again (Host::Reopen, as a host restarting
    // its processing sends it) with the values of the first open, and the
    // same run again: the same audio inputs, changes of values and MIDI at
    // the same cuts, counted from the open. Every output, audio, value and
    // MIDI, repeats the first run bit for bit, and so do the module's status
    // reports and sleep requests: an open leaves nothing of the run before
    // it.
    if (FindException(TheTarget().name, Check::Reopen, "*") != nullptr) return;
    const uint64_t seed = DeriveSeed(TheTarget().seed, "reopen");
    RunConfig config;
    config.record_transcript = true;
    RunRig rig(TheTarget().path, config, seed);
    vxhost::Host& host = rig.Host();
    vxhost::Instance& m = rig.Instance(0);
    int64_t start = 0;  // the clock of the last open
    const SampleFill samples = SeededSamples(seed, Range::Tame);
    rig.FeedAudioInputs([&](uint32_t clock, int32_t pin, float* buffer, int32_t frames) {
        samples(static_cast<uint32_t>(clock - start), pin, buffer, frames);
    });
    rig.RecordOutputs();
    std::vector<int32_t> midi_outputs;
    for (int32_t p = 0; p < static_cast<int32_t>(m.Pins().size()); ++p) {
        const vxhost::PinInfo& info = m.Pin(p).info;
        if (!info.IsOutput() || !info.IsMidi() || !info.HasAudioSide()) continue;
        midi_outputs.push_back(p);
        host.RecordMidi(m.Name(), "#" + std::to_string(p));
    }
    rig.OnCut([&](vxhost::Instance& instance, uint32_t clock) {
        Random random(DeriveSeed(seed, "change") ^ (clock - start));
        const std::vector<int32_t> values = ValueInputs(instance);
        if (!values.empty()) {
            const int32_t pin = values[random.Below(static_cast<uint32_t>(values.size()))];
            ChangePin(host, instance, pin,
                      RandomPinValue(instance.Pin(pin).info, random, Range::Tame), ST_CHANGED,
                      clock);
        }
        for (int32_t pin : MidiInputs(instance))
            host.SendMidi(instance.Name(), "#" + std::to_string(pin), clock,
                          RandomMidi(random, Range::Tame));
    });
    // What the host holds for every pin before the first open: the values it
    // gives again, and the outputs' values as the trace reads them until the
    // module reports.
    std::vector<vxhost::PinValue> first;
    for (const vxhost::HostPin& pin : m.Pins()) first.push_back(pin.value);

    rig.Run(kFrames);
    for (size_t p = 0; p < first.size(); ++p) m.Pin(static_cast<int32_t>(p)).value = first[p];
    start = host.Clock();
    rig.RepeatCuts();
    host.Reopen(m.Name());
    rig.Run(kFrames);

    const std::string where = " differ after the second open from the first (seed " +
                              std::to_string(TheTarget().seed) + ")";
    const std::vector<std::vector<float>> audio = rig.AudioOutputs(0);
    const std::vector<int32_t> audio_pins = rig.AudioOutputPins();
    for (size_t k = 0; k < audio.size(); ++k)
        EXPECT_TRUE(SameBits(Half(audio[k], true), Half(audio[k], false)))
            << "the samples of '" << m.Pin(audio_pins[k]).info.name << "'" << where;
    EXPECT_TRUE(SameBits(Half(rig.ValueTrace(0), true), Half(rig.ValueTrace(0), false)))
        << "the value outputs" << where;
    for (int32_t p : midi_outputs) {
        const auto& sent = host.RecordedMidi(m.Name(), "#" + std::to_string(p));
        EXPECT_EQ(MidiSince(sent, start, start + kFrames), MidiSince(sent, 0, kFrames))
            << "the messages of '" << m.Pin(p).info.name << "'" << where;
    }
    for (const auto& [opcode, what] : {std::make_pair(HM_PIN_STATUS, "the status reports"),
                                       std::make_pair(HM_SLEEP, "the sleep requests")}) {
        EXPECT_EQ(RequestsSince(host, m, opcode, start, start + kFrames),
                  RequestsSince(host, m, opcode, 0, kFrames))
            << what << where;
    }
}
