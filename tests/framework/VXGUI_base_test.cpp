// Drives VXGUI_base through its record as the host does, with a small fake
// host callback that records every request and answers the value and text
// requests from what the test put in it.
#include "vx_sdk2/VXGUI_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vx_sdk2/vx_export.h"
#include "words.h"

namespace {

// One call of the host callback, kept in arrival order. The pointer may lead to a buffer that is
// gone once the panel's method returns, so it is kept for null checks only. Text is copied at the
// time of the call for the same reason.
struct Request {
    void* record;
    int32_t opcode;
    int32_t index;
    int32_t value;
    void* ptr;
    float opt;
    std::string text;  // the text of HG_SET_TEXT and HG_ADD_PIN
};

// A default-constructed FakeHost is the reset state: it writes values, and answers zero, null or
// empty. Tests reset by assigning a fresh one, so changing a default here changes what every test
// starts from.
struct FakeHost {
    std::vector<Request> requests;
    // When false, the caller's buffer stays untouched, so the result shows what the pin's getter
    // put there beforehand.
    bool write_value = true;
    // Holds raw bits, not a number of a fixed type: a test for GetFloat stores the bit pattern of
    // 2.5f here.
    int32_t value_word = 0;  // written by HG_GET_VALUE
    int32_t list_size = 0;   // answer to the HG_GET_LIST_TEXT size query
    std::u16string list_units;  // written by HG_GET_LIST_TEXT, at most capacity units
    const char* text = nullptr;  // answer to HG_GET_TEXT
    int32_t answer = 0;          // answer to every other request
};

// The callback is a plain function with no test context among its arguments, so its state has to
// be global.
FakeHost g_host;

}  // namespace

// Records the request first and answers afterwards, so the list holds each call whatever the
// answer is. The requests are matched by opcode, and the answers don't depend on the record or the
// pin index.
extern "C" int32_t FakeHostCallback(void* record, int32_t opcode, int32_t index, int32_t value,
                                    void* ptr, float opt) {
    Request r{record, opcode, index, value, ptr, opt, {}};
    // Only these two opcodes pass a narrow string in ptr; elsewhere it can be an output buffer
    // that must not be read as text. A null ptr leaves the text empty, because a std::string can't
    // be built from null.
    if ((opcode == HG_SET_TEXT || opcode == HG_ADD_PIN) && ptr != nullptr) {
        r.text = static_cast<const char*>(ptr);
    }
    g_host.requests.push_back(r);
    switch (opcode) {
    case HG_GET_VALUE:
        // Copying four bytes without looking at their type lets one opcode serve both GetInt and
        // GetFloat.
        if (g_host.write_value) std::memcpy(ptr, &g_host.value_word, 4);
        return 0;
    case HG_GET_LIST_TEXT: {
        // List text takes two calls: a size query with value 0 and no buffer, then a fetch with
        // the capacity in value. The size is a field of its own, not the length of list_units, so
        // that a test can make the two disagree.
        if (value == 0 && ptr == nullptr) return g_host.list_size;
        // The smaller count keeps the copy inside both buffers. With capacity 3 and "xyzzy", three
        // units are copied and no terminating zero is added.
        const size_t n = std::min(static_cast<size_t>(value), g_host.list_units.size());
        std::memcpy(ptr, g_host.list_units.data(), n * sizeof(char16_t));
        return 0;
    }
    case HG_GET_TEXT:
        return static_cast<int32_t>(reinterpret_cast<intptr_t>(g_host.text));
    default:
        // Setters get this answer too; AddPin and Request20 are the calls whose result shows it.
        return g_host.answer;
    }
}

namespace {

// Only the address matters: Where recognises it, and the contents are never read.
char g_data[16];  // the data a dispatcher call carries
// Kept outside the panel because the panel's own log dies with it. Close is written here as well,
// so that its order relative to the destructor can be checked.
std::vector<std::string> g_lifecycle;  // Close and destructor calls, across objects

// Addresses differ from run to run, so the logs name a pointer by what it equals.
std::string Where(const void* ptr) {
    if (ptr == nullptr) return "null";
    return ptr == g_data ? "data" : "other";
}

// The attribute makes the compiler check the arguments against the format string. It needs this
// separate declaration because GCC rejects an attribute placed after the declarator of a
// definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[160];
    va_list args;
    va_start(args, format);
    // Output longer than 159 characters is cut, not overrun, so a longer log line would need a
    // bigger buffer to compare equal.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// A panel whose every operation writes a line to its log.
class LoggingPanel : public VXGUI_base {
public:
    LoggingPanel(VXHostCallback host, int32_t host_data) : VXGUI_base(host, host_data) {}
    ~LoggingPanel() override { g_lifecycle.push_back("destroyed"); }

    void Initialise(bool restored) override {
        log.push_back(restored ? "Initialise(true)" : "Initialise(false)");
    }
    void Close() override { g_lifecycle.push_back("Close"); }
    // Reads two words through size, so a paint request must carry a pointer to at least two
    // int32_t.
    void Paint(int32_t hdc, int32_t* size) override {
        log.push_back(Format("Paint(%d, %dx%d)", hdc, size[0], size[1]));
    }
    void OnPointEvent3(void* ptr, int32_t word, VXPoint p) override { Point(3, ptr, word, p); }
    void OnPointEvent4(void* ptr, int32_t word, VXPoint p) override { Point(4, ptr, word, p); }
    void OnPointEvent5(void* ptr, int32_t word, VXPoint p) override { Point(5, ptr, word, p); }
    void OnNotify8(void* ptr) override { log.push_back("OnNotify8(" + Where(ptr) + ")"); }
    void OnNotify9(void* ptr) override { log.push_back("OnNotify9(" + Where(ptr) + ")"); }
    // Returns true so that the dispatcher's answer of 1 differs from the 0 a panel without this
    // override gives.
    bool OnIdle() override {
        log.push_back("OnIdle");
        return true;
    }
    void OnPinConnected(int32_t index) override {
        log.push_back(Format("OnPinConnected(%d)", index));
    }
    void OnPinDisconnected(int32_t index) override {
        log.push_back(Format("OnPinDisconnected(%d)", index));
    }
    void OnDspMessage(int32_t id, int32_t size, void* data) override {
        log.push_back(Format("OnDspMessage(0x%x, %d, ", id, size) + Where(data) + ")");
    }
    // Owner and value are read while the handler runs, when the handle is certain to be usable.
    // GetInt sends one HG_GET_VALUE request, which shows which pin the handle addresses.
    void OnPinChanged(VXGuiPin& pin) override {
        log.push_back(Format("OnPinChanged(%d)", pin.GetIndex()));
        changed_pin = &pin;
        changed_owner = pin.GetOwner();
        changed_value = pin.GetInt();
    }

    std::vector<std::string> log;
    // For comparing addresses after the call, not for dereferencing: the handle need not outlive
    // the handler.
    VXGuiPin* changed_pin = nullptr;
    VXGUI_base* changed_owner = nullptr;
    int32_t changed_value = 0;

private:
    void Point(int n, void* ptr, int32_t word, VXPoint p) {
        log.push_back(Format("OnPointEvent%d(", n) + Where(ptr) +
                      Format(", 0x%x, {%d, %d})", word, p.x, p.y));
    }
};

// A panel that overrides nothing.
class PlainPanel : public VXGUI_base {
public:
    using VXGUI_base::VXGUI_base;
};

// Calls through the function pointer in the record, as a host would, instead of calling the C++
// methods. After GO_CLOSE the panel is deleted, so the reference passed in must not be used again.
int32_t Send(VXGUI_base& panel, int32_t opcode, int32_t index = 0, int32_t value = 0,
             void* ptr = nullptr, float opt = 0.0f) {
    VXGuiRecord* record = panel.Record();
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

class VXGUIBaseTest : public ::testing::Test {
protected:
    // Both globals outlive a single test, so leftovers from an earlier one would otherwise upset
    // the request counts and the lifecycle order.
    void SetUp() override {
        g_host = FakeHost();
        g_lifecycle.clear();
    }
};

TEST_F(VXGUIBaseTest, ConstructorFillsTheRecordAndSendsNothing) {
    LoggingPanel panel(&FakeHostCallback, 0x5A17);
    const VXGuiRecord* r = panel.Record();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(r);
    // Compares the bytes as they lie in memory, which a comparison of the tag as an integer would
    // not pin down.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "MPXV");
    EXPECT_EQ(r->version, 1);
    EXPECT_EQ(r->dispatcher, &VXGUI_base::DispatchEntry);
    EXPECT_EQ(r->host_data, 0x5A17);
    EXPECT_EQ(r->object, &panel);
    for (int32_t word : r->reserved) EXPECT_EQ(word, 0);
    EXPECT_TRUE(g_host.requests.empty());
}

TEST_F(VXGUIBaseTest, MakeSideHandsTheHostThePanelRecord) {
    // The result is the address of the record, not of the panel; the panel is reached through the
    // record's object field.
    void* record = vx::MakeSide<LoggingPanel>(&FakeHostCallback, 3);
    ASSERT_NE(record, nullptr);
    auto* r = static_cast<VXGuiRecord*>(record);
    EXPECT_EQ(r->tag, VX_TAG_GUI);
    EXPECT_EQ(r->host_data, 3);
    EXPECT_EQ(static_cast<VXGUI_base*>(r->object)->Record(), r);
    // Closing also frees the panel that MakeSide created, so this has to be the last use of r.
    EXPECT_EQ(r->dispatcher(r, GO_CLOSE, 0, 0, nullptr, 0.0f), 1);
}

TEST_F(VXGUIBaseTest, DispatcherCallsTheOperationOfEachOpcode) {
    int32_t size[2] = {640, 480};
    // Point events carry a 32-bit word inside the float argument, and the handler must receive the
    // same bits. This pattern is an ordinary finite float, so passing it by value leaves it
    // unchanged.
    const float word = vxtest::FloatFromBits(0x12345678);
    struct Case {
        int32_t opcode;
        int32_t index;
        int32_t value;
        void* ptr;
        float opt;
        int32_t result;
        std::vector<std::string> log;
    };
    // For GO_INITIALISE only index 1 means restored; 2 gives false just as 0 does. Point events
    // take x from index and y from value, while GO_DSP_MESSAGE takes the size from index and the
    // id from value: 300 and 0x617465 come out as id 0x617465, size 300. The last three opcodes
    // reach no operation and answer 0.
    const Case cases[] = {
        {GO_INITIALISE, 1, 0, nullptr, 0.0f, 0, {"Initialise(true)"}},
        {GO_INITIALISE, 0, 0, nullptr, 0.0f, 0, {"Initialise(false)"}},
        {GO_INITIALISE, 2, 0, nullptr, 0.0f, 0, {"Initialise(false)"}},
        {GO_PAINT, 77, 0, size, 0.0f, 0, {"Paint(77, 640x480)"}},
        {GO_POINT_EVENT_3, 10, -20, g_data, word, 0, {"OnPointEvent3(data, 0x12345678, {10, -20})"}},
        {GO_POINT_EVENT_4, -1, 2, g_data, word, 0, {"OnPointEvent4(data, 0x12345678, {-1, 2})"}},
        {GO_POINT_EVENT_5, 0, 0, nullptr, word, 0, {"OnPointEvent5(null, 0x12345678, {0, 0})"}},
        {GO_DSP_MESSAGE, 300, 0x617465, g_data, 0.0f, 0, {"OnDspMessage(0x617465, 300, data)"}},
        {GO_PIN_CHANGED, 4, 0, nullptr, 0.0f, 0, {"OnPinChanged(4)"}},
        {GO_NOTIFY_8, 0, 0, g_data, 0.0f, 0, {"OnNotify8(data)"}},
        {GO_NOTIFY_9, 0, 0, g_data, 0.0f, 0, {"OnNotify9(data)"}},
        {GO_IDLE, 0, 0, nullptr, 0.0f, 1, {"OnIdle"}},
        {GO_PIN_CONNECTED, 6, 0, nullptr, 0.0f, 0, {"OnPinConnected(6)"}},
        {GO_PIN_DISCONNECTED, 6, 0, nullptr, 0.0f, 0, {"OnPinDisconnected(6)"}},
        {13, 1, 1, g_data, 1.0f, 0, {}},
        {99, 1, 1, g_data, 1.0f, 0, {}},
        {-1, 1, 1, g_data, 1.0f, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Format("opcode %d, index %d", c.opcode, c.index));
        // A new panel for each row keeps its log to the calls of that row alone.
        LoggingPanel panel(&FakeHostCallback, 0);
        EXPECT_EQ(Send(panel, c.opcode, c.index, c.value, c.ptr, c.opt), c.result);
        EXPECT_EQ(panel.log, c.log);
    }
}

TEST_F(VXGUIBaseTest, DefaultOperationsAnswerNothing) {
    PlainPanel panel(&FakeHostCallback, 0);
    int32_t size[2] = {1, 1};
    EXPECT_EQ(Send(panel, GO_IDLE), 0);
    EXPECT_EQ(Send(panel, GO_INITIALISE, 1), 0);
    EXPECT_EQ(Send(panel, GO_PAINT, 0, 0, size), 0);
    EXPECT_EQ(Send(panel, GO_PIN_CHANGED, 2), 0);
    // The default pin handler doesn't read the pin, so even GO_PIN_CHANGED leaves the list empty.
    EXPECT_TRUE(g_host.requests.empty());
}

TEST_F(VXGUIBaseTest, CloseCallsCloseThenDeletesTheObject) {
    // Must be on the heap, since GO_CLOSE deletes it; a local panel would be destroyed a second
    // time at the end of the scope.
    auto* panel = new LoggingPanel(&FakeHostCallback, 0);
    EXPECT_EQ(Send(*panel, GO_CLOSE), 1);
    // Close has to come first, while the derived object is still whole. The second entry shows
    // that deletion reaches LoggingPanel's own destructor.
    EXPECT_EQ(g_lifecycle, (std::vector<std::string>{"Close", "destroyed"}));
}

TEST_F(VXGUIBaseTest, PinChangedGetsItsOwnHandle) {
    LoggingPanel panel(&FakeHostCallback, 0);
    // Taken before the event on purpose: if the dispatcher used the shared handle for pin 4, this
    // one would then report index 4 instead of 1.
    VXGuiPin* held = panel.GetPin(1);
    g_host.value_word = 55;
    Send(panel, GO_PIN_CHANGED, 4);

    EXPECT_EQ(panel.log, std::vector<std::string>{"OnPinChanged(4)"});
    EXPECT_NE(panel.changed_pin, held);
    EXPECT_EQ(panel.changed_owner, &panel);
    EXPECT_EQ(held->GetIndex(), 1);
    EXPECT_EQ(held->GetOwner(), &panel);
    // The handler's read went to pin 4.
    ASSERT_EQ(g_host.requests.size(), 1u);
    EXPECT_EQ(g_host.requests[0].opcode, HG_GET_VALUE);
    EXPECT_EQ(g_host.requests[0].index, 4);
    EXPECT_EQ(panel.changed_value, 55);
}

// Each GetPin call re-aims the same handle, whichever panel it is called on. The pointer obtained
// for pin 2 reports 7 after the second call, then 5 on the other panel, so a caller must finish
// with one pin before asking for the next.
TEST_F(VXGUIBaseTest, GetPinSharesOneHandleAcrossPanels) {
    PlainPanel first(&FakeHostCallback, 0);
    PlainPanel second(&FakeHostCallback, 0);
    VXGuiPin* a = first.GetPin(2);
    VXGuiPin* b = first.GetPin(7);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetIndex(), 7);

    VXGuiPin* c = second.GetPin(5);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a->GetIndex(), 5);
    EXPECT_EQ(a->GetOwner(), &second);
    a->SetInt(1);
    ASSERT_EQ(g_host.requests.size(), 1u);
    // The pointer came from the first panel, yet the request goes out under the second one's
    // record, because the owner moved along with the index.
    EXPECT_EQ(g_host.requests[0].record, second.Record());
    EXPECT_EQ(g_host.requests[0].index, 5);
}

// One host request as a test expects it; ptr is only checked for being set.
struct Expected {
    int32_t opcode;
    int32_t index;
    int32_t value;
    bool ptr_set;
    float opt;
    std::string text;
};

TEST_F(VXGUIBaseTest, PinAndPanelRequestsCarryTheirArguments) {
    // One row: host sets up the fake's answers, call runs one operation, and requests lists the
    // whole exchange in order, so an extra request fails the row too.
    struct Case {
        const char* name;
        std::function<void(FakeHost&)> host;
        // Results are turned into strings so that integers, floats, flags and text fit one column;
        // operations without a result return an empty string.
        std::function<std::string(VXGUI_base&)> call;
        std::string result;
        std::vector<Expected> requests;
    };
    auto none = [](FakeHost&) {};
    // Cuts each UTF-16 unit down to a char, which is lossless only for ASCII text such as these
    // rows use.
    auto narrow = [](const std::u16string& s) { return std::string(s.begin(), s.end()); };
    // SetInt sends its number in value and SetFloat in opt, each leaving the other at 0. List
    // strings that contain zeros are built with an explicit length, since a plain literal would
    // stop at the first zero: 4 units keep "a", zero, "b", zero, and the result is still "a". A
    // size of 0 or below ends the exchange after the query, so no second request is expected.
    const Case cases[] = {
        {"GetInt", [](FakeHost& h) { h.value_word = -7; },
         [](VXGUI_base& p) { return std::to_string(p.GetPin(3)->GetInt()); }, "-7",
         {{HG_GET_VALUE, 3, 0, true, 0.0f, ""}}},
        {"GetFloat", [](FakeHost& h) { h.value_word = vxtest::FloatAsWord(2.5f); },
         [](VXGUI_base& p) { return Format("%g", p.GetPin(3)->GetFloat()); }, "2.5",
         {{HG_GET_VALUE, 3, 0, true, 0.0f, ""}}},
        {"GetInt, host writes nothing", [](FakeHost& h) { h.write_value = false; h.value_word = 9; },
         [](VXGUI_base& p) { return std::to_string(p.GetPin(3)->GetInt()); }, "0",
         {{HG_GET_VALUE, 3, 0, true, 0.0f, ""}}},
        {"GetFloat, host writes nothing", [](FakeHost& h) { h.write_value = false; },
         [](VXGUI_base& p) { return Format("%g", p.GetPin(3)->GetFloat()); }, "0",
         {{HG_GET_VALUE, 3, 0, true, 0.0f, ""}}},
        {"SetInt", none, [](VXGUI_base& p) { p.GetPin(3)->SetInt(-3); return std::string(); }, "",
         {{HG_SET_VALUE, 3, -3, false, 0.0f, ""}}},
        {"SetFloat", none,
         [](VXGUI_base& p) { p.GetPin(3)->SetFloat(1.25f); return std::string(); }, "",
         {{HG_SET_VALUE, 3, 0, false, 1.25f, ""}}},
        {"SetText", none,
         [](VXGUI_base& p) { p.GetPin(3)->SetText("on"); return std::string(); }, "",
         {{HG_SET_TEXT, 3, 0, true, 0.0f, "on"}}},
        {"GetText", [](FakeHost& h) { h.text = "hello"; },
         [](VXGUI_base& p) { return p.GetPin(3)->GetText(); }, "hello",
         {{HG_GET_TEXT, 3, 0, false, 0.0f, ""}}},
        {"GetText, host answers null", none,
         [](VXGUI_base& p) { return p.GetPin(3)->GetText(); }, "",
         {{HG_GET_TEXT, 3, 0, false, 0.0f, ""}}},
        {"GetListText",
         [](FakeHost& h) { h.list_size = 6; h.list_units = std::u16string(u"a,b,c\0", 6); },
         [&](VXGUI_base& p) { return narrow(p.GetPin(3)->GetListText()); }, "a,b,c",
         {{HG_GET_LIST_TEXT, 3, 0, false, 0.0f, ""}, {HG_GET_LIST_TEXT, 3, 6, true, 0.0f, ""}}},
        {"GetListText, text ends at the first zero",
         [](FakeHost& h) { h.list_size = 4; h.list_units = std::u16string(u"a\0b\0", 4); },
         [&](VXGUI_base& p) { return narrow(p.GetPin(3)->GetListText()); }, "a",
         {{HG_GET_LIST_TEXT, 3, 0, false, 0.0f, ""}, {HG_GET_LIST_TEXT, 3, 4, true, 0.0f, ""}}},
        {"GetListText, host fills the buffer without a zero",
         [](FakeHost& h) { h.list_size = 3; h.list_units = u"xyzzy"; },
         [&](VXGUI_base& p) { return narrow(p.GetPin(3)->GetListText()); }, "xyz",
         {{HG_GET_LIST_TEXT, 3, 0, false, 0.0f, ""}, {HG_GET_LIST_TEXT, 3, 3, true, 0.0f, ""}}},
        {"GetListText, size 0", [](FakeHost& h) { h.list_units = u"never"; },
         [&](VXGUI_base& p) { return narrow(p.GetPin(3)->GetListText()); }, "",
         {{HG_GET_LIST_TEXT, 3, 0, false, 0.0f, ""}}},
        {"GetListText, negative size", [](FakeHost& h) { h.list_size = -1; },
         [&](VXGUI_base& p) { return narrow(p.GetPin(3)->GetListText()); }, "",
         {{HG_GET_LIST_TEXT, 3, 0, false, 0.0f, ""}}},
        {"AddPin", [](FakeHost& h) { h.answer = 9; },
         [](VXGUI_base& p) { return std::to_string(p.AddPin(DT_FLOAT32, DR_OUT, "Gain")); }, "9",
         {{HG_ADD_PIN, DT_FLOAT32, DR_OUT, true, 0.0f, "Gain"}}},
        {"Request18", none, [](VXGUI_base& p) { p.Request18(g_data); return std::string(); }, "",
         {{HG_REQUEST_18, 0, 0, true, 0.0f, ""}}},
        {"Request19", none, [](VXGUI_base& p) { p.Request19(g_data); return std::string(); }, "",
         {{HG_REQUEST_19, 0, 0, true, 0.0f, ""}}},
        {"Request20, non-zero answer", [](FakeHost& h) { h.answer = 5; },
         [](VXGUI_base& p) { return std::string(p.Request20(g_data) ? "true" : "false"); },
         "true", {{HG_REQUEST_20, 0, 0, true, 0.0f, ""}}},
        {"Request20, zero answer", none,
         [](VXGUI_base& p) { return std::string(p.Request20(g_data) ? "true" : "false"); },
         "false", {{HG_REQUEST_20, 0, 0, true, 0.0f, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not once per row, so the fake has to be reset here
        // before the row configures it.
        g_host = FakeHost();
        c.host(g_host);
        PlainPanel panel(&FakeHostCallback, 0);
        EXPECT_EQ(c.call(panel), c.result);
        // An ASSERT, because the loop below indexes both lists by the same count; a mismatch ends
        // the test, and the remaining rows don't run.
        ASSERT_EQ(g_host.requests.size(), c.requests.size());
        for (size_t i = 0; i < c.requests.size(); ++i) {
            const Request& got = g_host.requests[i];
            const Expected& want = c.requests[i];
            EXPECT_EQ(got.record, panel.Record());
            EXPECT_EQ(got.opcode, want.opcode);
            EXPECT_EQ(got.index, want.index);
            EXPECT_EQ(got.value, want.value);
            EXPECT_EQ(got.ptr != nullptr, want.ptr_set);
            // Exact comparison is fine here: 0 and 1.25 have exact float representations and are
            // passed on without arithmetic.
            EXPECT_EQ(got.opt, want.opt);
            EXPECT_EQ(got.text, want.text);
        }
    }
}

#if VX_ASSERTIONS
// EXPECT_DEATH runs its statement in a child process, so the second check still runs after the
// first has stopped. A pin read and a direct CallHost must end in the same assertion, and its file
// name and line number are part of the expected text.
TEST_F(VXGUIBaseTest, NullCallbackStops) {
    PlainPanel panel(nullptr, 0);
    EXPECT_DEATH(panel.GetPin(0)->GetInt(),
                 "Assertion failed: vxaudioMaster, file VXGUI_base, line 134");
    EXPECT_DEATH(panel.CallHost(HG_SET_IDLE, 1),
                 "Assertion failed: vxaudioMaster, file VXGUI_base, line 134");
}
#else
// The counterpart for builds without assertions: a request with no callback counts as answered
// with 0, and each wrapper turns that into its own empty result.
TEST_F(VXGUIBaseTest, NullCallbackAnswersZero) {
    PlainPanel panel(nullptr, 0);
    VXGuiPin* pin = panel.GetPin(0);
    EXPECT_EQ(pin->GetInt(), 0);
    EXPECT_EQ(pin->GetFloat(), 0.0f);
    EXPECT_EQ(pin->GetText(), "");
    // A size of 0 means there is nothing to fetch, hence the empty string.
    EXPECT_EQ(pin->GetListText(), u"");
    // The setters return nothing, so these three lines check only that the calls come back.
    pin->SetInt(1);
    pin->SetFloat(1.0f);
    pin->SetText("x");
    EXPECT_EQ(panel.AddPin(DT_FLOAT32, DR_IN, "In"), 0);
    EXPECT_FALSE(panel.Request20(nullptr));
    EXPECT_EQ(panel.CallHost(HG_PIN_COUNT), 0);
}
#endif

}  // namespace
