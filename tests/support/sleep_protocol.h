// One table-driven check of the status / idle / sleep conversation that every
// audio module has with the host: after the status event that decides, which
// output statuses the module reports, whether it keeps being called for
// every sample, and whether (and after how many samples) it asks to sleep,
// once, with no process call after that, and again on every later call.
//
// A module's test writes one row per situation and hands each to
// ExpectSleepProtocol:
//
//   const vxtest::SleepCase cases[] = {
//       {"input static from the start", 64,
//        [](vxtest::ModuleRig& rig) { rig.Set("Input", 5.0); rig.host.Run(640); },
//        "Input", 0, {{"Output", ST_STATIC}}, vxtest::SleepAfter(64)},
//   };
//   for (const auto& c : cases) vxtest::ExpectSleepProtocol("signal_range_map.vxm", c);
//
// The row's drive sets values, feeds inputs and runs the host; the deciding
// event is the last status event of the named input delivered at the named
// clock. The check covers the calls from that event up to the next event
// delivered to the module at a later clock (or the end of the run); events
// the host delivers at the same clock, before the first call, are passed over.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "module_rig.h"
#include "vx_host/vx_host.h"

namespace vxtest {

struct ExpectedStatus {
    std::string output;  // output pin name
    int32_t status;      // ST_ code
};

// When the module asks to sleep after the deciding event: never, or in the
// call that processes the samples-th sample counted from the event (1: the
// first call).
struct SleepExpectation {
    bool sleeps = false;
    int64_t samples = 0;
};
inline SleepExpectation NeverSleeps() { return {false, 0}; }
inline SleepExpectation SleepAfter(int64_t samples) { return {true, samples}; }

struct SleepCase {
    std::string name;
    int32_t block_size = 64;
    // Sets up and runs the module in its rig.
    std::function<void(ModuleRig&)> drive;
    std::string decider;  // the input whose status event decides
    uint32_t decided_at = 0;
    // Every output status the module reports while that event is delivered,
    // in order, each stamped with the event's clock.
    std::vector<ExpectedStatus> reports;
    SleepExpectation sleep;
};

inline void ExpectSleepProtocol(const std::string& deliverable, const SleepCase& c,
                                float sample_rate = 44100.0f) {
    SCOPED_TRACE(deliverable + ": " + c.name);
    ModuleRig rig(deliverable, RigConfig(sample_rate, c.block_size));
    c.drive(rig);

    const int32_t id = rig.module.Id();
    const int32_t decider = rig.module.FindPin(c.decider);
    ASSERT_GE(decider, 0) << "no pin " << c.decider;
    const int32_t decider_audio = rig.module.Pin(decider).info.audio_index;

    std::vector<vxhost::TranscriptEntry> entries;
    for (const vxhost::TranscriptEntry& e : rig.host.GetTranscript().Entries())
        if (e.instance == id) entries.push_back(e);

    // The deciding event: the last one of the decider at the clock.
    size_t i = entries.size();
    for (size_t k = 0; k < entries.size(); ++k) {
        const vxhost::TranscriptEntry& e = entries[k];
        if (e.kind == vxhost::EntryKind::Event && e.event.type == ET_PIN_UPDATE &&
            e.event.ptr == decider_audio && e.clock == c.decided_at)
            i = k;
    }
    ASSERT_LT(i, entries.size()) << "no status event of " << c.decider << " at " << c.decided_at;

    // The output statuses reported while it was delivered.
    size_t k = i + 1;
    std::vector<ExpectedStatus> reported;
    for (; k < entries.size() && entries[k].kind == vxhost::EntryKind::Request; ++k) {
        const vxhost::TranscriptEntry& e = entries[k];
        if (e.opcode != HM_PIN_STATUS) continue;
        const int32_t pin = rig.module.PinByAudioIndex(e.index);
        reported.push_back({pin >= 0 ? rig.module.Pin(pin).info.name : "?", e.value});
        EXPECT_EQ(uint32_t(e.ptr), c.decided_at)
            << "stamp of a report on " << reported.back().output;
    }
    ASSERT_EQ(reported.size(), c.reports.size()) << "output status reports";
    for (size_t r = 0; r < reported.size(); ++r) {
        EXPECT_EQ(reported[r].output, c.reports[r].output) << "report " << r;
        EXPECT_EQ(reported[r].status, c.reports[r].status) << "report " << r << " on "
                                                            << reported[r].output;
    }

    // Other events at the same clock come before the first call.
    while (k < entries.size() && entries[k].kind != vxhost::EntryKind::Process) {
        if (entries[k].kind == vxhost::EntryKind::Event && entries[k].clock != c.decided_at) break;
        ++k;
    }

    // The calls that follow, up to the next event.
    int64_t covered = 0;     // samples processed since the event
    int64_t last_frames = 0;  // frames of the latest call
    int64_t sleep_call_first = -1;  // where the sleeping call began, counted from the event
    int64_t sleep_call_end = -1;
    uint32_t next_clock = c.decided_at;
    int32_t sleeps = 0;
    for (; k < entries.size(); ++k) {
        const vxhost::TranscriptEntry& e = entries[k];
        if (e.kind == vxhost::EntryKind::Event) break;
        if (e.kind == vxhost::EntryKind::Process) {
            EXPECT_EQ(sleeps, 0) << "called at " << e.clock << " after asking to sleep";
            EXPECT_EQ(e.clock, next_clock) << "a gap in the calls";
            next_clock = e.clock + uint32_t(e.frames);
            last_frames = e.frames;
            covered += e.frames;
            continue;
        }
        if (e.kind == vxhost::EntryKind::Request && e.opcode == HM_SLEEP) {
            ++sleeps;
            sleep_call_first = covered - last_frames;
            sleep_call_end = covered;
        }
    }
    const bool reached_next_event = k < entries.size();
    if (c.sleep.sleeps) {
        EXPECT_EQ(sleeps, 1) << "sleep requests";
        // The sleeping call is the one that processed the samples-th sample.
        EXPECT_GE(sleep_call_end, c.sleep.samples) << "asked to sleep too early";
        EXPECT_LT(sleep_call_first, c.sleep.samples) << "asked to sleep too late";
    } else {
        EXPECT_EQ(sleeps, 0) << "asked to sleep";
        if (!reached_next_event) {
            EXPECT_EQ(int64_t(next_clock), int64_t(rig.host.Clock())) << "stopped being called";
        }
    }

    // Once asleep it asks again on every call; awake it never asks.
    if (!reached_next_event) {
        const size_t before = rig.Requests(HM_SLEEP).size();
        rig.module.Audio().CallProcess(0, 8);
        rig.module.Audio().CallProcess(8, 8);
        EXPECT_EQ(rig.Requests(HM_SLEEP).size(), before + (c.sleep.sleeps ? 2u : 0u))
            << "requests on later calls";
    }
}

}  // namespace vxtest
