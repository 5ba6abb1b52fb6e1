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

// A filter fed samples that end runs out one block and sleeps; a second
// filter wired after it follows. The run-out ends inside a block shorter
// than the block size, so the sample held is not the buffer's last.
TEST(HonourSleep, FilterAfterItsInputEndsHoldsItsLastSampleForEveryListener) {
    Host host(vxtest::RigConfig());
    Instance& a = host.AddInstance(vxtest::ModulePath("state_variable_filter.vxm"), "a");
    Instance& b = host.AddInstance(vxtest::ModulePath("state_variable_filter.vxm"), "b");
    host.Connect("a.Lowpass", "b.Signal");
    std::vector<float> saw(1000);  // 110 Hz, +-5 V, ends at clock 1000
    for (size_t i = 0; i < saw.size(); ++i)
        saw[i] = float(std::fmod(i * 110.0 / 44100.0, 1.0) - 0.5);
    host.FeedInput("a", "Signal", saw);
    const char* recorded[][2] = {{"a", "Lowpass"}, {"a", "Bandpass"}, {"a", "Highpass"},
                                 {"b", "Signal"},  {"b", "Lowpass"},  {"b", "Bandreject"}};
    for (const auto& r : recorded) host.RecordOutput(r[0], r[1]);
    // 15 blocks, then 40 frames up to the end of the feed, then the run-out
    // of 64 frames over blocks of 40 and 30, then 20 blocks asleep.
    host.Run(15 * 64 + 40);
    host.RunBlock(40);
    host.RunBlock(30);
    host.Run(20 * 64);
    const size_t n = 15 * 64 + 110 + 20 * 64;
    for (const auto& r : recorded) {
        // b's input is a's output buffer: a decides when it holds.
        const Instance& writer = std::string(r[0]) == "a" || std::string(r[1]) == "Signal" ? a : b;
        const std::vector<float>& samples = host.Recorded(r[0], r[1]);
        const std::string what = std::string(r[0]) + "." + r[1];
        EXPECT_EQ(ExpectHeldWhereNotCalled(samples, CalledFrames(host, writer, n), what),
                  20u * 64u)
            << what;
        // What is held is the run-out's end, which still moves: a block
        // repeated would not be constant.
        EXPECT_NE(FloatBits(samples[n - 20 * 64 - 1]), FloatBits(samples[n - 20 * 64 - 2]))
            << what;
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

// Only a sleeper's outputs hold: its inputs are not its own. A filter wired
// after the fixture is told its input is static, runs out and sleeps, while
// the fixture goes on writing In x Gain into the buffer they share.
TEST(HonourSleep, ASleepersWiredInputKeepsWhatItsSourceWrites) {
    Host host(vxtest::RigConfig());
    host.AddInstance(FixturePath(), "a");
    Instance& b = host.AddInstance(vxtest::ModulePath("state_variable_filter.vxm"), "b");
    host.Connect("a.Out", "b.Signal");
    host.SetInputCallback("a", "In", [](uint32_t clock, float* buffer, int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) buffer[i] = float(clock + i) * 1e-3f;
    });
    host.RecordOutput("a", "Out");
    host.RecordOutput("b", "Lowpass");
    host.Run(6 * 64);
    const std::vector<float>& out = host.Recorded("a", "Out");
    const std::vector<bool> called = CalledFrames(host, b, out.size());
    EXPECT_GE(ExpectHeldWhereNotCalled(host.Recorded("b", "Lowpass"), called, "b.Lowpass"),
              3u * 64u);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], float(i) * 1e-3f * 2.5f) << i;
}
