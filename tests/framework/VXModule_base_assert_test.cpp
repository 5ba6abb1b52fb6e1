// The audio-side framework's invariant checks. With assertions each broken
// condition stops the program with its text, source and line; without them
// the check is skipped, and an operation it guards is skipped too, so the
// same provocation must leave the program running.
#include "vx_sdk2/VXModule_base.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace {

// A host whose clock the test sets; it answers the pin count it is given and
// nothing else.
uint32_t g_clock = 0;
int32_t g_pin_count = 0;

int32_t Host(void*, int32_t opcode, int32_t, int32_t, void*, float) {
    if (opcode == HM_SAMPLE_CLOCK) return static_cast<int32_t>(g_clock);
    if (opcode == HM_PIN_COUNT) return g_pin_count;
    return 0;
}

// Declares one audio input and one pin of the data type under test; the
// second pin may carry IO_PATCH_STORE without any of the flags that allow it.
class Probe : public VXModule_base {
public:
    Probe(int32_t datatype = DT_FLOAT32, int32_t flags = 0)
        : VXModule_base(&Host, 0), m_datatype(datatype), m_flags(flags) {}
    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        if (index == 0) {
            p->datatype = DT_FSAMPLE;
            p->direction = DR_IN;
            return true;
        }
        if (index == 1) {
            p->datatype = m_datatype;
            p->direction = DR_IN;
            p->flags = m_flags;
            return true;
        }
        return false;
    }

private:
    int32_t m_datatype;
    int32_t m_flags;
};

int32_t Send(VXModule_base& m, int32_t opcode, int32_t index = 0, void* ptr = nullptr) {
    return m.Record()->dispatcher(m.Record(), opcode, index, 0, ptr, 0.0f);
}

struct Case {
    const char* name;
    const char* message;  // what the assertion build prints
    std::function<void()> provoke;
};

const Case kCases[] = {
    {"patch store without private, output or panel flag",
     "Assertion failed: (((VXPinProperties*)ptr)->flags & IO_PATCH_STORE) == 0 || "
     "(((VXPinProperties*)ptr)->flags & IO_PRIVATE) != 0 || ((VXPinProperties*)ptr)->direction == "
     "DR_OUT || ( ( (VXPinProperties*)ptr)->flags & IO_UI_COMMUNICATION) != 0, file "
     "VXModule_base, line 80",
     [] {
         Probe m(DT_FLOAT32, IO_PATCH_STORE);
         VXPinProperties p{};
         EXPECT_EQ(Send(m, MO_GET_PIN_PROPERTIES, 1, &p), 1);
     }},
    {"retired add-event opcode", "Assertion failed: false, file VXModule_base, line 99",
     [] {
         Probe m;
         EXPECT_EQ(Send(m, MO_ADD_EVENT_RETIRED), 0);
     }},
    {"retired events-empty opcode", "Assertion failed: false, file VXModule_base, line 119",
     [] {
         Probe m;
         EXPECT_EQ(Send(m, MO_EVENTS_EMPTY_RETIRED), 0);
     }},
    {"GetPin before any pin exists", "Assertion failed: m_pins != 0, file VXModule_base, line 150",
     [] {
         Probe m;
         EXPECT_EQ(m.GetPin(0), nullptr);
     }},
    {"pin event before any pin exists",
     "Assertion failed: m_pins != 0, file VXModule_base, line 150",
     [] {
         Probe m;
         g_clock = 0;
         VxEvent e{0, ET_PIN_UPDATE, ST_STREAMING, 0, 0, nullptr};
         m.Record()->event_handler(&m, &e);
     }},
    {"event delivered off its clock",
     "Assertion failed: e->time_stamp == SampleClock(), file VXModule_base, line 276",
     [] {
         Probe m;
         g_clock = 10;
         VxEvent e{11, ET_PROGRAM_CHANGE, 0, 0, 0, nullptr};
         m.Record()->event_handler(&m, &e);
     }},
    {"event added in the past",
     "Assertion failed: p_time_stamp >= SampleClock(), file VXModule_base, line 340",
     [] {
         Probe m;
         g_clock = 100;
         m.AddEvent(99, ET_PROGRAM_CHANGE, 0, 0, 0);
     }},
    {"MIDI sent in the past",
     "Assertion failed: sampleclock >= m_module->SampleClock(), file VXPin, line 77",
     [] {
         g_pin_count = 2;
         Probe m(DT_MIDI_STREAM);
         Send(m, MO_OPEN);
         g_clock = 100;
         m.GetPin(1)->TransmitMidi(99, 0x90);
     }},
    {"current sample of a pin that holds no samples",
     "Assertion failed: m_datatype == DT_FSAMPLE, file VXPin, line 125",
     [] {
         g_pin_count = 2;
         Probe m(DT_FLOAT32);
         Send(m, MO_OPEN);
         EXPECT_EQ(m.GetPin(1)->CurrentSample(), 0.0f);
     }},
};

#if VX_ASSERTIONS
// The messages hold regex characters; death tests match a pattern.
std::string LiteralPattern(const std::string& text) {
    std::string pattern;
    for (char ch : text) {
        if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) pattern += '\\';
        pattern += ch;
    }
    return pattern;
}
#endif

class FrameworkAssertion : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        g_clock = 0;
        g_pin_count = 0;
    }
};

#if VX_ASSERTIONS
TEST_P(FrameworkAssertion, StopsWithConditionSourceAndLine) {
    const Case& c = GetParam();
    EXPECT_DEATH(c.provoke(), LiteralPattern(c.message)) << c.name;
}
#else
TEST_P(FrameworkAssertion, IsSkippedAndLeavesTheProgramRunning) {
    GetParam().provoke();
    SUCCEED() << GetParam().name;
}
#endif

INSTANTIATE_TEST_SUITE_P(AllChecks, FrameworkAssertion, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

}  // namespace
