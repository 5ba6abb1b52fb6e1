// HostConfig::honour_sleep: after HM_SLEEP the host calls process again only
// once an event for the instance arrives; with the option off it keeps
// calling, as some hosts do. The fixture's process 2 asks to sleep on every
// call.
//
// While a module sleeps its audio outputs are static: every frame it is not
// called for repeats the frame before it, for recordings and for the inputs
// wired to them alike, and a module that wakes writes its buffers itself.
#include <cmath>

#include "host_test_util.h"
#include "module_rig.h"

using namespace vxhost;
using namespace hosttest;
using vxtest::FloatBits;

namespace {

// Process calls the fixture gets in three blocks after it starts sleeping.
size_t CallsWhileAsleep(bool honour) {
    HostConfig config;
    config.honour_sleep = honour;
    Host host(config);
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.RunBlock();
    Command(a, Id("proc"), {2});
    host.Run(3 * 64);
    size_t calls = 0;
    for (const TranscriptEntry& e : host.GetTranscript().Select(EntryKind::Process, a.Id()))
        if (e.clock >= 64) ++calls;
    return calls;
}

// Which of the first n frames the instance was called for.
std::vector<bool> CalledFrames(const Host& host, const Instance& instance, size_t n) {
    std::vector<bool> called(n, false);
    for (const auto& e : host.GetTranscript().Select(EntryKind::Process, instance.Id()))
        for (size_t i = e.clock; i < e.clock + size_t(e.frames) && i < n; ++i) called[i] = true;
    return called;
}

// Every frame the module was not called for (after frame 0) holds the frame
// before it. Returns the number of such frames.
size_t ExpectHeldWhereNotCalled(const std::vector<float>& samples,
                                const std::vector<bool>& called, const std::string& what) {
    EXPECT_EQ(samples.size(), called.size()) << what;
    size_t held = 0;
    for (size_t i = 1; i < samples.size() && i < called.size(); ++i) {
        if (called[i]) continue;
        ++held;
        // Bitwise: a held sample is the very word written before.
        EXPECT_EQ(FloatBits(samples[i]), FloatBits(samples[i - 1])) << what << " frame " << i;
    }
    return held;
}

}  // namespace

TEST(HonourSleep, OnByDefaultTheSleeperGetsOneCallOnly) {
    EXPECT_TRUE(HostConfig().honour_sleep);
    EXPECT_EQ(CallsWhileAsleep(true), 1u);
}

TEST(HonourSleep, OffTheHostKeepsCalling) { EXPECT_EQ(CallsWhileAsleep(false), 3u); }

// The end of the first process call of instance in which it asked to
// sleep; 0 when it never asked.
uint32_t SleepEnd(const Host& host, const Instance& instance) {
    const TranscriptEntry* call = nullptr;
    for (const TranscriptEntry& e : host.GetTranscript().Entries()) {
        if (e.instance != instance.Id()) continue;
        if (e.kind == EntryKind::Process) call = &e;
        if (e.kind == EntryKind::Request && e.opcode == HM_SLEEP && call != nullptr)
            return call->clock + uint32_t(call->frames);
    }
    return 0;
}

// A filter fed samples that end rings out and sleeps; a second filter
// wired after it follows. A first run in blocks of 64 finds the block in
// which the first filter asks to sleep; the second cuts that block into
// blocks of 40 and 30, so that the run-out ends inside a block shorter than
// the block size and the sample held is not the buffer's last.
TEST(HonourSleep, FilterAfterItsInputEndsHoldsItsLastSampleForEveryListener) {
    std::vector<float> saw(1000);  // 110 Hz, +-5 V, ends at clock 1000
    for (size_t i = 0; i < saw.size(); ++i)
        saw[i] = float(std::fmod(i * 110.0 / 44100.0, 1.0) - 0.5);
    const char* recorded[][2] = {{"a", "Lowpass"}, {"a", "Bandpass"}, {"a", "Highpass"},
                                 {"b", "Signal"},  {"b", "Lowpass"},  {"b", "Bandreject"}};
    auto patch = [&](Host& host) {
        host.AddInstance(vxtest::ModulePath("state_variable_filter.vxm"), "a");
        host.AddInstance(vxtest::ModulePath("state_variable_filter.vxm"), "b");
        host.Connect("a.Lowpass", "b.Signal");
        host.FeedInput("a", "Signal", saw);
        for (const auto& r : recorded) host.RecordOutput(r[0], r[1]);
    };
    Host probe(vxtest::RigConfig());
    patch(probe);
    probe.Run(1000);
    while (SleepEnd(probe, probe.GetInstance("a")) == 0 && probe.Clock() < 20000) probe.RunBlock();
    const uint32_t probe_end = SleepEnd(probe, probe.GetInstance("a"));
    ASSERT_GT(probe_end, 1000u + 64u) << "the filter rang out for less than a block";

    Host host(vxtest::RigConfig());
    patch(host);
    Instance& a = host.GetInstance("a");
    Instance& b = host.GetInstance("b");
    host.Run(probe_end - 64);
    host.RunBlock(40);
    host.RunBlock(30);
    host.Run(40 * 64);  // b rings out after a, then sleeps too
    const size_t n = probe_end + 6 + 40 * 64;
    const uint32_t a_sleeps = SleepEnd(host, a), b_sleeps = SleepEnd(host, b);
    ASSERT_TRUE(a_sleeps == probe_end - 24 || a_sleeps == probe_end + 6) << a_sleeps;
    ASSERT_GT(b_sleeps, a_sleeps);
    ASSERT_LT(b_sleeps, n - 64);
    for (const auto& r : recorded) {
        // b's input is a's output buffer: a decides when it holds.
        const Instance& writer = std::string(r[0]) == "a" || std::string(r[1]) == "Signal" ? a : b;
        const uint32_t sleeps = &writer == &a ? a_sleeps : b_sleeps;
        const std::vector<float>& samples = host.Recorded(r[0], r[1]);
        const std::string what = std::string(r[0]) + "." + r[1];
        EXPECT_EQ(ExpectHeldWhereNotCalled(samples, CalledFrames(host, writer, n), what),
                  n - sleeps)
            << what;
        // What is held is the run-out's end, which still moves (if only in
        // the last bits): a block repeated would not be constant.
        EXPECT_NE(FloatBits(samples[sleeps - 1]), FloatBits(samples[sleeps - 2])) << what;
    }
}

// midi_to_control writes its values and sleeps a block after each change;
// its Pitch holds the note's pitch (one volt per octave, 5 V at note 69)
// through the sleep, until the next note wakes it.
TEST(HonourSleep, MidiToControlPitchHoldsWhileItSleeps) {
    Host host(vxtest::RigConfig());
    Instance& keys = host.AddInstance(vxtest::ModulePath("midi_to_control.vxm"), "keys");
    host.RecordOutput("keys", "Pitch");
    host.SendMidi("keys", "MIDI In", 100, 0x643C90);  // note 60: 4.25 V
    host.Run(10 * 64);
    host.SendMidi("keys", "MIDI In", 10 * 64 + 5, 0x645190);  // note 81: 6 V
    host.Run(10 * 64);
    const std::vector<float>& pitch = host.Recorded("keys", "Pitch");
    const std::vector<bool> called = CalledFrames(host, keys, pitch.size());
    EXPECT_GT(ExpectHeldWhereNotCalled(pitch, called, "keys.Pitch"), 10u * 64u);
    for (size_t i = 0; i < pitch.size(); ++i) {
        const float expected = i < 100 ? 0.0f : i < 10 * 64 + 5 ? 0.425f : 0.6f;
        ASSERT_NEAR(pitch[i], expected, 1e-6) << "frame " << i;
    }
}

// The fixture copies In x Gain (2.5) to Out while awake; asleep, Out holds.
// An event wakes it inside a block: the frames before the event hold, the
// frames after it are the module's own again.
TEST(HonourSleep, AModuleThatWakesWritesItsOutputsAsBefore) {
    Host host(vxtest::RigConfig());
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.SetInputCallback("a", "In", [](uint32_t clock, float* buffer, int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) buffer[i] = float(clock + i) * 1e-3f;
    });
    host.RecordOutput("a", "Out");
    host.RunBlock();  // copy
    Command(a, Id("proc"), {2});
    host.RunBlock();    // asks to sleep
    host.RunBlock(40);  // asleep
    Command(a, Id("proc"), {1});
    VxEvent wake{};
    wake.type = ET_PROGRAM_CHANGE;
    wake.time_stamp = 2 * 64 + 40 + 10;
    host.QueueEvent("a", wake);
    host.RunBlock();  // 10 frames asleep, then copy
    Command(a, Id("proc"), {2});
    host.RunBlock(40);  // asks to sleep
    host.RunBlock();    // asleep
    const size_t n = 3 * 64 + 2 * 40 + 64;
    const std::vector<float>& out = host.Recorded("a", "Out");
    ASSERT_EQ(out.size(), n);
    EXPECT_EQ(ExpectHeldWhereNotCalled(out, CalledFrames(host, a, n), "a.Out"), 40u + 10u + 64u);
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(out[i], float(i) * 1e-3f * 2.5f) << i;
    for (size_t i = 2 * 64 + 40 + 10; i < 3 * 64 + 40; ++i)
        EXPECT_EQ(out[i], float(i) * 1e-3f * 2.5f) << i;
}

// Only a sleeper's outputs hold: its inputs are not its own. A second
// fixture wired after the first copies its In x Gain for a block, then
// sleeps (process 2), while the first goes on writing In x Gain into the
// buffer they share.
TEST(HonourSleep, ASleepersWiredInputKeepsWhatItsSourceWrites) {
    Host host(vxtest::RigConfig());
    host.AddInstance(FixturePath(), "a");
    Instance& b = host.AddInstance(FixturePath(), "b");
    host.Connect("a.Out", "b.In");
    host.SetInputCallback("a", "In", [](uint32_t clock, float* buffer, int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) buffer[i] = float(clock + i) * 1e-3f;
    });
    host.RecordOutput("a", "Out");
    host.RecordOutput("b", "Out");
    host.RunBlock();
    Command(b, Id("proc"), {2});
    host.Run(5 * 64);
    const std::vector<float>& out = host.Recorded("a", "Out");
    const std::vector<bool> called = CalledFrames(host, b, out.size());
    EXPECT_GE(ExpectHeldWhereNotCalled(host.Recorded("b", "Out"), called, "b.Out"), 4u * 64u);
    EXPECT_EQ(host.Recorded("b", "Out").back(), out[63] * 2.5f);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], float(i) * 1e-3f * 2.5f) << i;
}
