// Fed audio inputs: an input is told ST_STREAMING when it starts streaming,
// and only then, whatever feeds it (samples or a callback) and however often
// the feed is replaced.
#include <algorithm>

#include "host_test_util.h"

using namespace vxhost;
using namespace hosttest;

namespace {

enum class FeedKind { ShortSamples, LongSamples, Callback };

void FeedWith(Host& host, FeedKind kind) {
    switch (kind) {
    case FeedKind::ShortSamples:  // run out inside the next block
        host.FeedInput("a", "In", std::vector<float>(10, 0.5f));
        break;
    case FeedKind::LongSamples:
        host.FeedInput("a", "In", std::vector<float>(100000, 0.5f));
        break;
    case FeedKind::Callback:
        host.SetInputCallback("a", "In", [](uint32_t, float* buffer, int32_t frames) {
            std::fill(buffer, buffer + frames, 0.25f);
        });
        break;
    }
}

// The statuses "In" (audio-side index 0) was given, in order.
std::vector<int32_t> InStatuses(const Host& host, const Instance& a) {
    std::vector<int32_t> out;
    for (const TranscriptEntry& e : host.GetTranscript().Select(EntryKind::Event, a.Id()))
        if (e.event.type == ET_PIN_UPDATE && e.event.ptr == 0) out.push_back(e.event.data1);
    return out;
}

TEST(Feeds, StreamingIsAnnouncedOnlyWhenAnInputThatWasNotStreamingStarts) {
    const struct {
        const char* what;
        FeedKind first;
        FeedKind second;
        std::vector<int32_t> statuses;
    } cases[] = {
        {"callback, then samples", FeedKind::Callback, FeedKind::LongSamples, {ST_STREAMING}},
        {"samples, then callback", FeedKind::LongSamples, FeedKind::Callback, {ST_STREAMING}},
        {"samples, then samples", FeedKind::LongSamples, FeedKind::LongSamples, {ST_STREAMING}},
        {"samples ran out, then samples", FeedKind::ShortSamples, FeedKind::LongSamples,
         {ST_STREAMING, ST_STATIC, ST_STREAMING}},
        {"samples ran out, then callback", FeedKind::ShortSamples, FeedKind::Callback,
         {ST_STREAMING, ST_STATIC, ST_STREAMING}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        Instance& a = host.AddInstance(FixturePath(), "a");
        FeedWith(host, c.first);
        host.Run(3 * host.Config().block_size);
        FeedWith(host, c.second);
        host.Run(3 * host.Config().block_size);
        EXPECT_EQ(InStatuses(host, a), c.statuses);
    }
}

TEST(Feeds, AFeedThatEndsInsideABlockTurnsStaticAtTheSampleAfterItsLast) {
    // 100 samples from clock 0: "In" gets ST_STATIC stamped 100, the block
    // 64..127 is cut there, and from that sample on the buffer holds 0.
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.FeedInput("a", "In", std::vector<float>(100, 0.5f));
    host.Run(192);
    std::vector<uint32_t> stamps;
    for (const TranscriptEntry& e : host.GetTranscript().Select(EntryKind::Event, a.Id()))
        if (e.event.type == ET_PIN_UPDATE && e.event.ptr == 0) stamps.push_back(e.event.time_stamp);
    EXPECT_EQ(stamps, (std::vector<uint32_t>{0, 100}));
    EXPECT_EQ(InStatuses(host, a), (std::vector<int32_t>{ST_STREAMING, ST_STATIC}));
    const auto calls = ProcessCalls(host, a);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[1], std::make_pair(0, 36));
    EXPECT_EQ(calls[2], std::make_pair(36, 28));
}

}  // namespace
