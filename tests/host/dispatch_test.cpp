// The dispatcher as the host drives it, and the host's answers to the HM_
// requests (asked through the host callback with the instance's record, as
// a module's CallHost does).
#include "host_test_util.h"

using namespace vxhost;
using namespace hosttest;

namespace {

// Needs only AddInstance, not Start, since the record already exists before MO_OPEN. The record is
// fetched anew for each request, and after MO_CLOSE it is null, which the callback answers with 0.
// The float argument is fixed at 0.
int32_t Ask(Instance& i, int32_t opcode, int32_t index = 0, int32_t value = 0,
            void* ptr = nullptr) {
    return HostCallback()(i.Audio().Record(), opcode, index, value, ptr, 0.0f);
}

}  // namespace

// The fixture declares 11 pins, so the query loop takes 12 calls: indices 0 to 10 answer 1, and
// index 11 answers 0 and ends it. With the two settings sent first, the last query is calls[13]. A
// pin added to the fixture changes both the 12 and the 11 here.
TEST(Dispatch, CreationSendsRateAndBlockSizeThenQueriesPinsUntilFalse) {
    HostConfig config;
    config.sample_rate = 48000.0f;
    config.block_size = 32;
    Host host(config);
    Instance& a = host.AddInstance(FixturePath(), "a");
    auto calls = host.GetTranscript().Select(EntryKind::Dispatch, a.Id());
    ASSERT_EQ(calls.size(), 2u + 12u);
    EXPECT_EQ(calls[0].opcode, MO_SET_SAMPLE_RATE);
    EXPECT_EQ(calls[0].opt, 48000.0f);
    EXPECT_EQ(calls[1].opcode, MO_SET_BLOCK_SIZE);
    EXPECT_EQ(calls[1].value, 32);
    for (int j = 0; j < 12; ++j) {
        EXPECT_EQ(calls[2 + j].opcode, MO_GET_PIN_PROPERTIES);
        EXPECT_EQ(calls[2 + j].index, j);
        EXPECT_EQ(calls[2 + j].result, j < 11 ? 1 : 0);
    }
    // Adding an instance stops short of MO_OPEN, which Start sends.
    EXPECT_FALSE(a.Audio().IsOpen());
    host.Start();
    // Selected again because the first selection was taken before Start. Events are entries of
    // another kind, so the statuses that follow opening cannot displace MO_OPEN from the end.
    calls = host.GetTranscript().Select(EntryKind::Dispatch, a.Id());
    EXPECT_EQ(calls.back().opcode, MO_OPEN);
    EXPECT_TRUE(a.Audio().IsOpen());
}

TEST(Dispatch, UnknownOpcodesAnswerZeroAndDoNothing) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.Start();
    // Counted after Start, so that requests made while opening are not mistaken for a reaction to
    // the opcodes below. An equal count afterwards shows that none of them made the module call
    // the host.
    const size_t before = host.GetTranscript().Requests(a.Id()).size();
    for (int32_t op : {4, 5, 9, 11, 14, 15, 20, 99}) EXPECT_EQ(a.Audio().Dispatch(op), 0) << op;
    EXPECT_EQ(host.GetTranscript().Requests(a.Id()).size(), before);
}

TEST(Dispatch, RetiredOpcodesAnswerZeroWithoutAssertions) {
    if (VX_ASSERTIONS_ON) GTEST_SKIP() << "they stop builds with assertions";
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    EXPECT_EQ(a.Audio().Dispatch(MO_ADD_EVENT_RETIRED), 0);
    EXPECT_EQ(a.Audio().Dispatch(MO_EVENTS_EMPTY_RETIRED), 0);
}

TEST(Dispatch, PinPropertiesAnswerOneForDeclaredPinsAndZeroAfter) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    VXPinProperties p{};
    EXPECT_EQ(a.Audio().Dispatch(MO_GET_PIN_PROPERTIES, MODE, 0, &p), 1);
    EXPECT_STREQ(p.name, "Mode");
    EXPECT_EQ(p.direction, DR_SETTING);
    EXPECT_EQ(p.datatype, DT_CHOICE);
    // The default is an entry's value, not its position: "Half=5" gives the third entry the value
    // 5.
    EXPECT_STREQ(p.default_value, "5");
    EXPECT_STREQ(p.extra, "Off,On,Half=5");
    // 11 is the first index past the declared pins; a negative index gets the same answer.
    EXPECT_EQ(a.Audio().Dispatch(MO_GET_PIN_PROPERTIES, 11, 0, &p), 0);
    EXPECT_EQ(a.Audio().Dispatch(MO_GET_PIN_PROPERTIES, -1, 0, &p), 0);
}

TEST(Dispatch, ResumeCallsResumeAndResumeIndexedForPositiveIndex) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    Instance& old = host.AddInstance(Fixture2150Path(), "old");
    host.Start();
    EXPECT_EQ(a.Audio().Dispatch(MO_RESUME, 0), 0);
    EXPECT_EQ(Reports(host, a, Id("resm")).size(), 1u);
    EXPECT_TRUE(Reports(host, a, Id("rsix")).empty());
    a.Audio().Dispatch(MO_RESUME, 3);
    // Reports accumulate over the run, so 2 means that index 3 caused one more plain Resume
    // alongside the indexed one.
    EXPECT_EQ(Reports(host, a, Id("resm")).size(), 2u);
    auto rsix = Reports(host, a, Id("rsix"));
    ASSERT_EQ(rsix.size(), 1u);
    EXPECT_EQ(WordAt(rsix[0], 0), 3);
    // Revision 2150 has no ResumeIndexed.
    old.Audio().Dispatch(MO_RESUME, 3);
    // The one report comes from the dispatch with index 3: this revision still gets its plain
    // Resume.
    EXPECT_EQ(Reports(host, old, Id("resm")).size(), 1u);
    EXPECT_TRUE(Reports(host, old, Id("rsix")).empty());
}

TEST(Dispatch, CloseAnswersOneAndEndsTheRecord) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.Start();
    EXPECT_EQ(a.Audio().Dispatch(MO_CLOSE), 1);
    EXPECT_TRUE(a.Audio().IsClosed());
    EXPECT_EQ(a.Audio().Record(), nullptr);
    // Dispatching to a closed instance throws instead of answering 0 as an unknown opcode does.
    EXPECT_THROW(a.Audio().Dispatch(MO_OPEN), HostError);
    host.Run(128);  // a closed instance is skipped
}

TEST(Dispatch, HostClosesEveryInstanceLastFirst) {
    Host host;
    host.AddInstance(FixturePath(), "a");
    host.AddInstance(FixturePath(), "b");
    host.Start();
    // Called explicitly because the transcript is read through the host, which must still exist
    // afterwards.
    host.CloseAll();  // what the destructor does
    std::vector<int32_t> closed;
    // Instance -1 selects the entries of every instance, in the order they were recorded.
    for (const auto& e : host.GetTranscript().Select(EntryKind::Dispatch, -1, MO_CLOSE)) {
        closed.push_back(e.instance);
        EXPECT_EQ(e.result, 1);
    }
    // Ids follow the order of adding, so "b" (1) closes before "a" (0).
    EXPECT_EQ(closed, (std::vector<int32_t>{1, 0}));
}

TEST(Callbacks, HostVersionIsConfigurable) {
    {
        Host host;
        Instance& a = host.AddInstance(FixturePath(), "a");
        EXPECT_EQ(Ask(a, HM_HOST_VERSION), 96000);
    }
    HostConfig config;
    config.host_version = 12345;
    Host host(config);
    Instance& a = host.AddInstance(FixturePath(), "a");
    EXPECT_EQ(Ask(a, HM_HOST_VERSION), 12345);
}

// The request carries no buffer size, so a caller must provide kVendorTextSize bytes. The
// 100-character name is cut to one less than that, leaving room for the terminator, and the 'x'
// fill makes any write beyond it visible.
TEST(Callbacks, HostVendorIsBoundedToItsFixedSizeAndTerminated) {
    HostConfig config;
    config.vendor = std::string(100, 'v');
    Host host(config);
    Instance& a = host.AddInstance(FixturePath(), "a");
    char buffer[128];
    std::memset(buffer, 'x', sizeof buffer);
    Ask(a, HM_HOST_VENDOR, 0, 0, buffer);
    EXPECT_EQ(std::strlen(buffer), size_t(kVendorTextSize - 1));
    EXPECT_EQ(buffer[kVendorTextSize], 'x');  // nothing written past the fixed size
    Host plain;
    Instance& b = plain.AddInstance(FixturePath(), "b");
    Ask(b, HM_HOST_VENDOR, 0, 0, buffer);
    EXPECT_STREQ(buffer, "Vantorix");
}

TEST(Callbacks, PinFilePathWritesTheFullPathBoundedAndTerminated) {
    HostConfig config;
    config.file_directory = "/data/rules";
    Host host(config);
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.SetPinValue("a", "Name", "rulefile.txt");
    // The request identifies the pin by its audio_index, not by the number passed to Pin.
    const int32_t name = a.Pin(NAME).info.audio_index;
    char buffer[300];
    std::memset(buffer, 'x', sizeof buffer);
    Ask(a, HM_PIN_FILE_PATH, name, 300, buffer);
    EXPECT_STREQ(buffer, "/data/rules/rulefile.txt");
    std::memset(buffer, 'x', sizeof buffer);
    // The value argument is the buffer's size including the terminator: 8 leaves seven characters,
    // "/data/r", and the zero goes in buffer[7].
    Ask(a, HM_PIN_FILE_PATH, name, 8, buffer);
    EXPECT_STREQ(buffer, "/data/r");
    EXPECT_EQ(buffer[8], 'x');
    // An absolute path is returned as it stands, without file_directory in front.
    host.SetPinValue("a", "Name", "/abs/file.txt");
    Ask(a, HM_PIN_FILE_PATH, name, 300, buffer);
    EXPECT_STREQ(buffer, "/abs/file.txt");
}

TEST(Callbacks, PinQueryAnswersWhetherThePinIsConnected) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    Instance& b = host.AddInstance(FixturePath(), "b");
    host.Connect("a.Out", "b.In");
    host.FeedInput("a", "In", {0.1f});
    EXPECT_EQ(Ask(a, HM_PIN_QUERY, a.Pin(OUT).info.audio_index), 1);
    EXPECT_EQ(Ask(a, HM_PIN_QUERY, a.Pin(IN).info.audio_index), 1);  // fed
    EXPECT_EQ(Ask(b, HM_PIN_QUERY, b.Pin(IN).info.audio_index), 1);
    EXPECT_EQ(Ask(b, HM_PIN_QUERY, b.Pin(OUT).info.audio_index), 0);
    EXPECT_EQ(Ask(b, HM_PIN_QUERY, b.Pin(GAIN).info.audio_index), 0);
    // An index that belongs to no pin gets the same 0 as an unconnected pin, so a module cannot
    // tell the two apart.
    EXPECT_EQ(Ask(b, HM_PIN_QUERY, 999), 0);
}

TEST(Callbacks, UnknownRequestsAnswerZeroAndAreRecorded) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    for (int32_t op : {2, 5, 6, 9, 12, 13, 15, 18, 20, 21, 23, 25, 100}) {
        EXPECT_EQ(Ask(a, op, 1, 2), 0) << op;
    }
    // Filtering by opcode 100 leaves one entry from the loop, which must hold the index and value
    // as they were asked.
    auto requests = host.GetTranscript().Requests(a.Id(), 100);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].index, 1);
    EXPECT_EQ(requests[0].value, 2);
}

// HM_HOST_VERSION normally answers a nonzero number, so 0 shows that the record was refused. The
// cases are a valid tag whose handle matches no instance, a zero tag and a null record.
TEST(Callbacks, UnknownHandleOrTagAnswersZero) {
    VXModuleRecord record{};
    record.tag = VX_TAG_MODULE;
    record.host_data = -77;
    EXPECT_EQ(HostCallback()(&record, HM_HOST_VERSION, 0, 0, nullptr, 0.0f), 0);
    record.tag = 0;
    EXPECT_EQ(HostCallback()(&record, HM_HOST_VERSION, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(HostCallback()(nullptr, HM_HOST_VERSION, 0, 0, nullptr, 0.0f), 0);
}

TEST(Callbacks, PanelRecordRequestsAnswerZeroUntilThePanelSideExists) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    VXGuiRecord record{};
    record.tag = VX_TAG_GUI;
    // The handle is that of a live instance, so the 0 is not the answer to an unknown handle.
    record.host_data = a.Audio().Record()->host_data;
    EXPECT_EQ(HostCallback()(&record, HG_PIN_COUNT, 0, 0, nullptr, 0.0f), 0);
}
