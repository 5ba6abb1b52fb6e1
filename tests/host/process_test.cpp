// The process entry: calls with (object, offset, frames), the switch of
// process functions (HM_PROCESS_CHANGED) and MO_GET_PROCESS_POINTER.
#include "host_test_util.h"

using namespace vxhost;
using namespace hosttest;

TEST(Process, CopyProcessRunsOverTheBlock) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.RunBlock();
    const float* out = host.OutputBuffer("a", "Out");
    for (int i = 0; i < host.Config().block_size; ++i) ASSERT_EQ(out[i], 0.5f * 2.5f);
    auto calls = host.GetTranscript().Select(EntryKind::Process, a.Id());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].offset, 0);
    EXPECT_EQ(calls[0].frames, 64);
    EXPECT_EQ(calls[0].clock, 0u);
}

TEST(Process, FedInputIsRecordedThroughTheModuleIncludingAShortLastBlock) {
    Host host;
    host.AddInstance(FixturePath(), "a");
    std::vector<float> in(150);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(i) * 0.001f;
    host.FeedInput("a", "In", in);
    host.SetPinValue("a", "Gain", 2.0);
    host.RecordOutput("a", "Out");
    host.Run(150);
    const auto& out = host.Recorded("a", "Out");
    ASSERT_EQ(out.size(), 150u);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i] * 2.0f) << i;
    EXPECT_EQ(host.Clock(), 150u);
    // The samples ran out at 150: the input gets ST_STATIC there.
    host.RunBlock();
    auto events = host.GetTranscript().Select(EntryKind::Event, 0);
    EXPECT_EQ(events.back().event.time_stamp, 150u);
    EXPECT_EQ(events.back().event.data1, ST_STATIC);
    EXPECT_EQ(events.back().event.ptr, 0);
    EXPECT_EQ(host.Recorded("a", "Out")[160], 0.0f);
}

// A streamed pin's blocks reach the sink as each is rendered (the sink sees
// the clock already past its block), in order, the short last block too; the
// host keeps none of them. A pin both kept and streamed gets both.
TEST(Process, StreamedOutputReachesTheSinkBlockByBlockAndIsNotKept) {
    Host host;
    host.AddInstance(FixturePath(), "a");
    std::vector<float> in(150);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(i) * 0.001f;
    host.FeedInput("a", "In", in);
    host.SetPinValue("a", "Gain", 2.0);
    std::vector<float> streamed;
    std::vector<std::pair<int32_t, uint32_t>> blocks;  // (frames, clock when handed over)
    host.StreamOutput("a", "Out", [&](const float* samples, int32_t frames) {
        streamed.insert(streamed.end(), samples, samples + frames);
        blocks.emplace_back(frames, host.Clock());
    });
    host.RecordOutput("a", "Out");
    host.Run(150);
    const std::vector<std::pair<int32_t, uint32_t>> expected_blocks = {
        {64, 64u}, {64, 128u}, {22, 150u}};  // block size 64, then the rest
    EXPECT_EQ(blocks, expected_blocks);
    ASSERT_EQ(streamed.size(), 150u);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(streamed[i], in[i] * 2.0f) << i;
    EXPECT_EQ(host.Recorded("a", "Out"), streamed);

    Host streaming_only;
    streaming_only.AddInstance(FixturePath(), "a");
    streaming_only.StreamOutput("a", "Out", [](const float*, int32_t) {});
    streaming_only.Run(64);
    EXPECT_THROW(streaming_only.Recorded("a", "Out"), HostError);
    EXPECT_THROW(streaming_only.StreamOutput("a", "Out", nullptr), HostError);
    EXPECT_THROW(streaming_only.StreamOutput("a", "MIDI Out", [](const float*, int32_t) {}),
                 HostError);
}

TEST(Process, InputCallbackStreams) {
    Host host;
    host.AddInstance(FixturePath(), "a");
    host.SetInputCallback("a", "In", [](uint32_t clock, float* buffer, int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) buffer[i] = float(clock + i);
    });
    host.SetPinValue("a", "Gain", 1.0);
    host.RecordOutput("a", "Out");
    host.Run(200);
    EXPECT_EQ(host.Recorded("a", "Out")[199], 199.0f);
}

TEST(Process, OpenInstallsTheFirstProcessFunctionWithANotice) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    const VXProcessEntry constructed = a.Audio().ProcessEntry();
    host.Start();
    auto changed = host.GetTranscript().Requests(a.Id(), HM_PROCESS_CHANGED);
    ASSERT_EQ(changed.size(), 1u);  // the constructor told nothing
    EXPECT_NE(changed[0].process_entry, reinterpret_cast<void*>(constructed));
    EXPECT_EQ(a.Audio().ProcessEntry(), a.Audio().Record()->process);
}

TEST(Process, SetProcessFunctionTellsOnlyOnAChangeAndAfterUpdatingTheRecord) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.Start();
    const VXProcessEntry copy = a.Audio().ProcessEntry();
    Command(a, Id("proc"), {1});  // copy again: no notice
    EXPECT_EQ(host.GetTranscript().Requests(a.Id(), HM_PROCESS_CHANGED).size(), 1u);
    Command(a, Id("proc"), {2});  // sleep
    auto changed = host.GetTranscript().Requests(a.Id(), HM_PROCESS_CHANGED);
    ASSERT_EQ(changed.size(), 2u);
    // When the notice arrived, the record's entry had already changed.
    EXPECT_NE(changed[1].process_entry, reinterpret_cast<void*>(copy));
    EXPECT_EQ(changed[1].process_entry, reinterpret_cast<void*>(a.Audio().Record()->process));
    EXPECT_EQ(a.Audio().ProcessEntry(), a.Audio().Record()->process);
}

TEST(Process, HostCallsTheEntryItReadAtTheLastNotice) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.RunBlock();
    Command(a, Id("proc"), {0});  // DefaultProcess: writes nothing
    float* out = const_cast<float*>(host.OutputBuffer("a", "Out"));
    std::fill(out, out + 64, 9.0f);
    host.RunBlock();
    EXPECT_EQ(host.OutputBuffer("a", "Out")[10], 9.0f);
    Command(a, Id("proc"), {1});
    host.RunBlock();
    EXPECT_EQ(host.OutputBuffer("a", "Out")[10], 1.25f);
}

TEST(Process, ProcessPointerIsOneRecordDescribingTheLastRequester) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    Instance& b = host.AddInstance(FixturePath(), "b");
    host.SetPinValue("b", "Gain", 4.0);
    host.Start();
    ProcessPointer pa = a.Audio().GetProcessPointer();
    ProcessPointer pb = b.Audio().GetProcessPointer();
    EXPECT_EQ(pa.info, pb.info);  // same address both times
    EXPECT_EQ(pb.info->version, 1);
    EXPECT_EQ(pb.info->pointer_size, 8);
    EXPECT_EQ(pb.info->abi, VX_ABI_TWO_WORD);
    // The record now describes b: its pointer lies inside b's object.
    const char* object = static_cast<const char*>(b.Audio().Record()->object);
    const char* pointer = static_cast<const char*>(pb.info->pointer);
    EXPECT_GT(pointer, object);
    EXPECT_LT(pointer, object + 256);
    EXPECT_NE(pa.pointer, pb.pointer);
    // CopyProcess is not virtual: its function word is the record's entry.
    EXPECT_FALSE(pb.IsVirtual());
    EXPECT_EQ(pb.adjustment, 0);
    EXPECT_EQ(ResolveMemberFunction(b.Audio().Record()->object, pb.function_word, pb.adjustment),
              reinterpret_cast<void*>(b.Audio().Record()->process));
    // Invoking the process function through it works.
    b.Audio().InvokeProcessPointer(pb, 0, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.Pin(OUT).buffer[i], 0.5f * 4.0f);
}

TEST(Process, ProcessPointerFollowsTheSwitch) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.Start();
    Command(a, Id("proc"), {0});
    ProcessPointer p = a.Audio().GetProcessPointer();
    EXPECT_EQ(ResolveMemberFunction(a.Audio().Record()->object, p.function_word, p.adjustment),
              reinterpret_cast<void*>(a.Audio().Record()->process));
}

TEST(Process, VirtualFunctionWordsAreLookedUpInTheTable) {
    struct Fake {
        void* table;
    };
    void* entries[3] = {nullptr, nullptr, reinterpret_cast<void*>(0x1234)};
    Fake fake{entries};
    // Entry 2 sits at byte offset 8: the function word is 9.
    EXPECT_EQ(ResolveMemberFunction(&fake, 9, 0), reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(ResolveMemberFunction(&fake, 0x1000, 0), reinterpret_cast<void*>(0x1000));
}
