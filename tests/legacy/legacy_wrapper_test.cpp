// The older interface's wrapper on its own, against a small fake host: its
// record, its own event queue and sample clock, the cutting of each block at
// the events' time stamps (on random event streams, checked against the
// properties a block must have), pin events that carry values, and its
// assertions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vx_sdk/VXModule_base.h"
#include "vx_sdk/idle_countdown.h"
#include "vx_sdk/pin_table.h"

namespace {

// What the fake host answers.
struct FakeHost {
    uint32_t clock = 0;
    int32_t pin_count = 0;
    std::vector<int32_t> requests;
};
FakeHost g_host;

int32_t HostEntry(void*, int32_t opcode, int32_t, int32_t, void*, float) {
    g_host.requests.push_back(opcode);
    if (opcode == LH_SAMPLE_CLOCK) return int32_t(g_host.clock);
    if (opcode == LH_PIN_COUNT) return g_host.pin_count;
    return 0;
}

struct Stretch {
    int32_t offset, frames;
    uint32_t clock;  // the wrapper's clock when the stretch ran
};
struct Handled {
    uint32_t stamp, clock;
    int32_t id;  // data1
};

// Records its stretches and the events it is handed; declares a float, a
// choice, a bool and an audio pin.
class Recorder : public legacy::VXModule_base {
public:
    Recorder() : VXModule_base(&HostEntry) { SetProcessFunction(&Recorder::Run); }

    void Run(int32_t offset, int32_t frames) { stretches.push_back({offset, frames, SampleClock()}); }
    void HandleEvent(VxEvent* e) override {
        if (e->type == ET_PROGRAM_CHANGE) handled.push_back({e->time_stamp, SampleClock(), e->data1});
        else VXModule_base::HandleEvent(e);
    }
    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        // Every field the host could read was cleared before the question.
        const VXPinProperties zero{};
        zeroed_before_query = zeroed_before_query && std::memcmp(p, &zero, sizeof zero) == 0;
        void* const variables[] = {&level, &mode, &on, &buffer};
        const int32_t types[] = {DT_FLOAT32, DT_CHOICE, DT_BOOLEAN, DT_FSAMPLE};
        if (index < 0 || index >= 4) {
            p->name = "scribbled";  // left behind in the record
            return false;
        }
        p->variable = variables[index];
        p->datatype = types[index];
        return true;
    }
    void OnPinStatusChange(legacy::VXPin* pin) override { changed.push_back(pin->GetIndex()); }

    std::vector<Stretch> stretches;
    std::vector<Handled> handled;
    std::vector<int32_t> changed;
    bool zeroed_before_query = true;
    float level = 0.0f;
    int16_t mode = 0;
    bool on = false;
    float* buffer = nullptr;
};

int32_t Dispatch(Recorder& m, int32_t opcode, int32_t index = 0, int32_t value = 0,
                 void* ptr = nullptr, float opt = 0.0f) {
    return m.Record()->dispatcher(m.Record(), opcode, index, value, ptr, opt);
}

void Add(Recorder& m, uint32_t stamp, int32_t id, int32_t type = ET_PROGRAM_CHANGE) {
    VxEvent e{};
    e.time_stamp = stamp;
    e.type = type;
    e.data1 = id;
    Dispatch(m, LO_ADD_EVENT, 0, 0, &e);
}

void Process(Recorder& m, int32_t frames, int32_t offset = 0) {
    m.Record()->process(m.Record(), offset, frames);
}

// A pin table of this interface declares the variable, direction, data type
// and name of a row and leaves every other field as the host passed it, even
// where the row names a default, a list or flags; an index outside the table
// declares nothing. A row may name an element of an array member; one past
// the array's end names no variable.
TEST(LegacyWrapper, PinTableWritesOnlyVariableDirectionTypeAndName) {
    struct Variables {
        float* in;
        int16_t mode;
        const char* texts[2];
    };
    const vx::PinRow<Variables> rows[] = {
        {{"In", DR_IN, DT_FSAMPLE}, &Variables::in},
        {{"Mode", DR_SETTING, DT_CHOICE, "1", "a,b", IO_PRIVATE}, &Variables::mode},
        {{"Label", DR_OUT, DT_STRING}},
        {{"Text 2", DR_IN, DT_STRING}, {&Variables::texts, 1}},
        {{"Text 3", DR_IN, DT_STRING}, {&Variables::texts, 2}},
    };
    Variables variables{};
    const struct {
        int32_t index;
        bool declared;
        void* variable;
        int32_t direction, datatype;
        const char* name;
    } cases[] = {
        {0, true, &variables.in, DR_IN, DT_FSAMPLE, "In"},
        {1, true, &variables.mode, DR_SETTING, DT_CHOICE, "Mode"},
        {2, true, nullptr, DR_OUT, DT_STRING, "Label"},
        {3, true, &variables.texts[1], DR_IN, DT_STRING, "Text 2"},
        {4, true, nullptr, DR_IN, DT_STRING, "Text 3"},
        {5, false, nullptr, 0, 0, nullptr},
        {-1, false, nullptr, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        VXPinProperties p;
        std::memset(&p, 0x5A, sizeof p);
        VXPinProperties untouched;
        std::memset(&untouched, 0x5A, sizeof untouched);
        EXPECT_EQ(legacy::DeclarePinRow(rows, c.index, variables, &p), c.declared);
        if (!c.declared) {
            EXPECT_EQ(std::memcmp(&p, &untouched, sizeof p), 0);
            continue;
        }
        EXPECT_EQ(p.variable, c.variable);
        EXPECT_EQ(p.direction, c.direction);
        EXPECT_EQ(p.datatype, c.datatype);
        EXPECT_STREQ(p.name, c.name);
        EXPECT_EQ(p.default_value, untouched.default_value);
        EXPECT_EQ(p.extra, untouched.extra);
        EXPECT_EQ(p.flags, untouched.flags);
        EXPECT_EQ(p.spare, untouched.spare);
    }
}

// The idle countdown of this interface: the frames of each call counted down
// (stopping at 0), and a request to sleep only once the count is used up,
// while the module may sleep and no event waits in the queue.
TEST(LegacyWrapper, IdleCountdownSleepsOnlyWithNothingQueued) {
    g_host = FakeHost{};
    Recorder m;
    int32_t countdown = 100;
    const struct {
        int32_t frames;
        bool may_sleep;
        bool queued;
        int32_t left;
        bool sleeps;
    } calls[] = {
        {60, true, false, 40, false},  // 40 left
        {40, true, true, 0, false},    // used up, but an event waits
        {1, false, false, 0, false},   // used up, but the module must not sleep
        {1, true, false, 0, true},     // used up, free to sleep
        {0, true, false, 0, true},     // and on every call after
    };
    for (const auto& c : calls) {
        g_host.requests.clear();
        if (c.queued) Add(m, 0, 1);
        legacy::CountDownToSleep(m, countdown, c.frames, c.may_sleep);
        EXPECT_EQ(countdown, c.left) << c.frames;
        EXPECT_EQ(std::count(g_host.requests.begin(), g_host.requests.end(), LH_SLEEP),
                  c.sleeps ? 1 : 0)
            << c.frames;
        if (c.queued) Process(m, 1);  // hands the event over
    }
}

TEST(LegacyWrapper, RecordAndEmptyQueue) {
    g_host = FakeHost{};
    Recorder m;
    const VXLegacyModuleRecord& r = *m.Record();
    EXPECT_EQ(r.tag, VX_TAG_LEGACY);
    EXPECT_EQ(r.version, 1);
    EXPECT_EQ(r.object, &m);
    EXPECT_NE(r.process, nullptr);
    for (int32_t w : r.zero_c) EXPECT_EQ(w, 0);
    EXPECT_EQ(Dispatch(m, LO_EVENTS_EMPTY), 1);
    Add(m, 5, 1);
    EXPECT_EQ(Dispatch(m, LO_EVENTS_EMPTY), 0);
}

// A block of 64 at clock 1000 with events at 1000, 1010 and 1070: the first
// is handled before any processing, then 10 frames, the second at 1010, 54
// frames from offset 10; the third stays queued; the clock ends at 1064.
TEST(LegacyWrapper, CutsTheBlockAtTheEvents) {
    g_host = FakeHost{};
    g_host.clock = 1000;
    Recorder m;
    Dispatch(m, LO_OPEN);
    Add(m, 1000, 1);
    Add(m, 1010, 2);
    Add(m, 1070, 3);
    Add(m, 1064, 4);  // exactly at the block's end: next block
    Process(m, 64);
    ASSERT_EQ(m.handled.size(), 2u);
    EXPECT_EQ(m.handled[0].clock, 1000u);
    EXPECT_EQ(m.handled[1].clock, 1010u);
    ASSERT_EQ(m.stretches.size(), 2u);
    EXPECT_EQ(m.stretches[0].offset, 0);
    EXPECT_EQ(m.stretches[0].frames, 10);
    EXPECT_EQ(m.stretches[1].offset, 10);
    EXPECT_EQ(m.stretches[1].frames, 54);
    EXPECT_EQ(m.SampleClock(), 1064u);
    EXPECT_EQ(Dispatch(m, LO_EVENTS_EMPTY), 0);
    Process(m, 64);
    ASSERT_EQ(m.handled.size(), 4u);
    EXPECT_EQ(m.handled[2].id, 4);  // at 1064, before any frame of the block
    EXPECT_EQ(m.handled[3].clock, 1070u);
}

// Random event streams over many blocks, starting just below the clock's
// wrap: the stretches of each block cover it exactly and in order, every
// event is handled when the wrapper's clock is its own time stamp, events
// with equal stamps keep their order of arrival, and events at or past a
// block's end wait for a later block.
TEST(LegacyWrapper, RandomStreamsCoverEachBlockAndHandleEachEventAtItsStamp) {
    for (uint32_t start : {0u, 0xFFFFFF00u}) {
        std::mt19937 random(start + 17);
        g_host = FakeHost{};
        g_host.clock = start;
        Recorder m;
        Dispatch(m, LO_OPEN);
        uint32_t clock = start;
        int32_t next_id = 0;
        std::vector<std::pair<uint32_t, int32_t>> added;  // stamp, id
        for (int block = 0; block < 300; ++block) {
            // A few new events from the current clock on, some sharing a stamp.
            const int n = int(random() % 4);
            for (int i = 0; i < n; ++i) {
                const uint32_t stamp = clock + random() % 200;
                const int copies = 1 + int(random() % 2);
                for (int c = 0; c < copies; ++c) {
                    Add(m, stamp, next_id);
                    added.push_back({stamp, next_id++});
                }
            }
            const int32_t frames = 1 + int32_t(random() % 96);
            const size_t stretches_before = m.stretches.size();
            const size_t handled_before = m.handled.size();
            Process(m, frames);
            int32_t covered = 0;
            for (size_t s = stretches_before; s < m.stretches.size(); ++s) {
                EXPECT_EQ(m.stretches[s].offset, covered);
                EXPECT_EQ(m.stretches[s].clock, clock + uint32_t(covered));
                EXPECT_GT(m.stretches[s].frames, 0);
                covered += m.stretches[s].frames;
            }
            EXPECT_EQ(covered, frames);
            for (size_t h = handled_before; h < m.handled.size(); ++h) {
                EXPECT_EQ(m.handled[h].clock, m.handled[h].stamp);
                EXPECT_LT(int32_t(m.handled[h].stamp - clock), frames);
            }
            clock += uint32_t(frames);
            EXPECT_EQ(m.SampleClock(), clock);
        }
        // Handled in stamp order, equal stamps in arrival order; none lost
        // but those still due.
        std::vector<std::pair<uint32_t, int32_t>> due;
        for (const auto& a : added)
            if (int32_t(a.first - clock) < 0) due.push_back(a);
        std::stable_sort(due.begin(), due.end(), [&](const auto& a, const auto& b) {
            return int32_t(a.first - b.first) < 0;
        });
        ASSERT_EQ(m.handled.size(), due.size());
        for (size_t i = 0; i < due.size(); ++i) EXPECT_EQ(m.handled[i].id, due[i].second) << i;
    }
}

// Open: pins past the declared ones share the last declared pin's type and
// variable; the properties record is cleared before every question.
TEST(LegacyWrapper, OpenBuildsTheHostsPinCount) {
    g_host = FakeHost{};
    g_host.pin_count = 6;
    Recorder m;
    Dispatch(m, LO_OPEN);
    EXPECT_TRUE(m.zeroed_before_query);
    ASSERT_EQ(m.PinCount(), 6);
    EXPECT_EQ(m.GetPin(4)->GetDatatype(), DT_FSAMPLE);
    EXPECT_EQ(m.GetPin(5)->GetVariable(), &m.buffer);
    EXPECT_EQ(m.GetPin(1)->GetVariable(), &m.mode);
}

// A pin event stores its value by data type, then tells the module; a
// status of "changed once" is static again afterwards.
TEST(LegacyWrapper, PinEventsCarryTheirValues) {
    g_host = FakeHost{};
    Recorder m;
    Dispatch(m, LO_OPEN);
    auto pin_event = [&](int32_t pin, int32_t status, int32_t value) {
        VxEvent e{};
        e.time_stamp = m.SampleClock();
        e.type = ET_PIN_UPDATE;
        e.data1 = status;
        e.data2 = value;
        e.ptr = pin;
        Dispatch(m, LO_ADD_EVENT, 0, 0, &e);
        Process(m, 1);
    };
    const float level = -2.75f;
    int32_t bits;
    std::memcpy(&bits, &level, 4);
    pin_event(0, ST_CHANGED, bits);
    pin_event(1, ST_STATIC, 0x12345);  // low 16 bits
    pin_event(2, ST_CHANGED, 7);       // any non-zero is true
    pin_event(9, ST_CHANGED, 1);       // no such pin: ignored
    EXPECT_EQ(m.level, level);
    EXPECT_EQ(m.mode, 0x2345);
    EXPECT_TRUE(m.on);
    EXPECT_EQ(m.changed, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(m.GetPin(0)->GetStatus(), ST_STATIC);
}

// Resume takes the host's clock and brings earlier queued events up to it.
TEST(LegacyWrapper, ResumeRestampsEarlierEvents) {
    g_host = FakeHost{};
    Recorder m;
    g_host.clock = 1990;
    Dispatch(m, LO_OPEN);
    Add(m, 1990, 1);
    g_host.clock = 2000;
    Dispatch(m, LO_RESUME);
    Process(m, 8);
    ASSERT_EQ(m.handled.size(), 1u);
    EXPECT_EQ(m.handled[0].stamp, 2000u);
    EXPECT_EQ(m.handled[0].clock, 2000u);
}

// A call with no frames, or a negative count, returns at once in every
// build: no stretch runs, no queued event is handled (neither the one due
// now nor the one inside the next block), the clock stays; the next block
// then runs as if the call had not been made.
TEST(LegacyWrapper, CallWithoutFramesChangesNothing) {
    for (int32_t frames : {0, -1, -5, INT32_MIN}) {
        SCOPED_TRACE(frames);
        g_host = FakeHost{};
        g_host.clock = 100;
        Recorder m;
        Dispatch(m, LO_OPEN);
        Add(m, 100, 1);
        Add(m, 104, 2);
        Process(m, frames, 3);
        EXPECT_EQ(m.SampleClock(), 100u);
        EXPECT_TRUE(m.stretches.empty());
        EXPECT_TRUE(m.handled.empty());
        EXPECT_EQ(Dispatch(m, LO_EVENTS_EMPTY), 0);
        Process(m, 16);
        ASSERT_EQ(m.handled.size(), 2u);
        EXPECT_EQ(m.handled[0].clock, 100u);
        EXPECT_EQ(m.handled[1].clock, 104u);
        ASSERT_EQ(m.stretches.size(), 2u);
        EXPECT_EQ(m.stretches[0].offset, 0);
        EXPECT_EQ(m.stretches[0].frames, 4);
        EXPECT_EQ(m.stretches[1].frames, 12);
        EXPECT_EQ(m.SampleClock(), 116u);
    }
}

#if VX_ASSERTIONS
TEST(LegacyWrapperDeathTest, AssertionsNameTheirCondition) {
    EXPECT_DEATH(
        {
            g_host = FakeHost{};
            g_host.clock = 50;
            Recorder m;
            Dispatch(m, LO_OPEN);
            Add(m, 49, 1);
        },
        "p_event->time_stamp >= SampleClock\\(\\), file VXModule_base, line 280");
    EXPECT_DEATH(
        {
            Recorder m;
            m.GetPin(0);
        },
        "m_pins != 0, file VXModule_base, line 128");
}
#else
// Without assertions: a late event is handled before the block's first
// frame, its stretch empty, never negative.
TEST(LegacyWrapper, LateEventsWithoutAssertions) {
    g_host = FakeHost{};
    g_host.clock = 100;
    Recorder m;
    Dispatch(m, LO_OPEN);
    Add(m, 104, 1);
    Add(m, 90, 2);  // late
    Process(m, 16);
    ASSERT_EQ(m.handled.size(), 2u);
    EXPECT_EQ(m.handled[0].id, 2);
    EXPECT_EQ(m.handled[0].clock, 100u);
    ASSERT_EQ(m.stretches.size(), 2u);
    EXPECT_EQ(m.stretches[0].frames, 4);
    EXPECT_EQ(m.stretches[1].frames, 12);
}
#endif

}  // namespace
