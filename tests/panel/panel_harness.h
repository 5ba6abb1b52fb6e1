// One panel value deliverable in a host of its own, driven through the
// host's panel side in one of its three echo modes, and the scenario tables
// the panel tests are written in.
//
// A scenario is a table of steps: give a pin a value before the panel side
// exists (the values of a restored instance), set a pin from outside (which
// notifies the module), tick, announce a connection, or expect a pin's value,
// list text or idle state. Values are compared bit for bit with values worked
// out by hand or by an independent model (the less obvious ones in comments).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "echo_modes.h"
#include "module_path.h"
#include "vx_host/host.h"
#include "words.h"

namespace panel_test {

using EchoMode = vxhost::EchoMode;

// The panel deliverables are named without their ".vxm" in these tests.
inline std::string ModulePath(const std::string& deliverable) {
    return vxtest::ModulePath(deliverable + ".vxm");
}

struct HarnessOptions {
    int32_t repeat_count = 0;  // copies of a repeating last pin beyond the declared one
    bool host_executable = true;  // whether the platform reports the host executable loaded
};

inline vxhost::HostConfig HarnessConfig(const HarnessOptions& options) {
    vxhost::HostConfig config;
    if (!options.host_executable) config.loaded_executables.clear();
    return config;
}

inline vxhost::InstanceOptions HarnessInstanceOptions(const HarnessOptions& options) {
    vxhost::InstanceOptions instance;
    instance.repeat_count = options.repeat_count;
    return instance;
}

class PanelHarness {
public:
    PanelHarness(const std::string& path, EchoMode mode,
                 const HarnessOptions& options = HarnessOptions())
        : m_mode(mode),
          m_host(HarnessConfig(options)),
          m_instance(m_host.AddInstance(path, kName, HarnessInstanceOptions(options))) {
        m_instance.Panel().SetEchoMode(mode);
    }

    // Before the panel side exists the host only stores the value (the
    // values of a restored instance); afterwards the module is told.
    void Set(int32_t pin, double value) { m_host.SetPanelValue(kName, pin, value); }
    void SetText(int32_t pin, const std::string& text) {
        m_host.SetPanelValue(kName, "#" + std::to_string(pin), text);
    }
    // A pin a restored instance's panel side added before.
    void AddPin(int32_t datatype, int32_t direction, const std::string& name) {
        m_host.AddPanelPin(kName, datatype, direction, name);
    }
    // makeModule type 2, then GO_INITIALISE (index 1 for a restored instance).
    void Open(bool restored) { m_host.OpenPanel(kName, restored); }
    float Get(int32_t pin) { return m_host.GetPanelValue(kName, pin); }
    std::string ListText(int32_t pin) {
        const std::u16string& list = m_instance.Pin(m_instance.PinByPanelIndex(pin)).panel.list_text;
        return std::string(list.begin(), list.end());
    }
    int32_t Idle() { return m_host.Idle(); }
    bool IdleRequested() const { return m_instance.Panel().IdleRequested(); }
    // The host announces that a panel wire on the pin came or went.
    void Connection(int32_t pin, bool connected) {
        m_instance.Panel().Dispatch(connected ? GO_PIN_CONNECTED : GO_PIN_DISCONNECTED, pin);
    }
    void Close() { m_host.CloseInstance(kName); }
    int64_t Notifications() const { return m_instance.Panel().PinChangedCount(); }
    EchoMode Mode() const { return m_mode; }
    vxhost::Host& Host() { return m_host; }
    vxhost::Instance& Instance() { return m_instance; }

private:
    static constexpr const char* kName = "panel";
    EchoMode m_mode;
    vxhost::Host m_host;
    vxhost::Instance& m_instance;
};

// ---- Scenarios ----

struct Step {
    enum Kind {
        PRESET, ADD_PIN, SET, SET_TEXT, IDLE, CONNECT, DISCONNECT,
        EXPECT, EXPECT_WITHOUT_ECHO, EXPECT_WITH_ECHO, EXPECT_NEAR, EXPECT_LIST, EXPECT_IDLE
    } kind;
    int32_t pin = 0;
    double value = 0.0;
    std::string text = {};
    double tolerance = 0.0;
    int32_t datatype = 0;
};

inline Step Preset(int32_t pin, double value) { return {Step::PRESET, pin, value}; }
// A pin the panel side of a restored instance added before (datatype,
// direction, name).
inline Step AddedBefore(int32_t datatype, int32_t direction, const char* name) {
    Step s{Step::ADD_PIN, direction};
    s.datatype = datatype;
    s.text = name;
    return s;
}
inline Step Set(int32_t pin, double value) { return {Step::SET, pin, value}; }
inline Step SetText(int32_t pin, const char* text) { return {Step::SET_TEXT, pin, 0.0, text}; }
inline Step Idle(int32_t ticks = 1) { return {Step::IDLE, ticks}; }
inline Step Connect(int32_t pin) { return {Step::CONNECT, pin}; }
inline Step Disconnect(int32_t pin) { return {Step::DISCONNECT, pin}; }
inline Step Expect(int32_t pin, float value) { return {Step::EXPECT, pin, value}; }
// Where the host's report of the module's own write makes the module compute
// again (a guard that holds only for some of its computations), the value
// without any report and the value with one (during or after the write).
inline Step ExpectWithoutEcho(int32_t pin, float value) {
    return {Step::EXPECT_WITHOUT_ECHO, pin, value};
}
inline Step ExpectWithEcho(int32_t pin, float value) { return {Step::EXPECT_WITH_ECHO, pin, value}; }
inline Step ExpectNear(int32_t pin, double value, double tolerance) {
    return {Step::EXPECT_NEAR, pin, value, {}, tolerance};
}
inline Step ExpectList(int32_t pin, const char* text) {
    return {Step::EXPECT_LIST, pin, 0.0, text};
}
inline Step ExpectIdle(bool requested) { return {Step::EXPECT_IDLE, 0, requested ? 1.0 : 0.0}; }

struct Scenario {
    const char* name;
    const char* deliverable;
    bool restored;
    std::vector<Step> steps;
    HarnessOptions options = {};
};

struct ScenarioCase {
    const Scenario* scenario;
    EchoMode mode;
};

inline void PrintTo(const ScenarioCase& c, std::ostream* os) {
    *os << c.scenario->name << " / " << vxtest::EchoModeName(c.mode);
}

// Every scenario in each of the three echo modes.
template <size_t N>
std::vector<ScenarioCase> InAllEchoModes(const Scenario (&scenarios)[N]) {
    std::vector<ScenarioCase> cases;
    for (const Scenario& s : scenarios)
        for (EchoMode mode : vxtest::kEchoModes) cases.push_back({&s, mode});
    return cases;
}

inline std::string ScenarioCaseName(const ::testing::TestParamInfo<ScenarioCase>& info) {
    return std::string(info.param.scenario->name) + "_" + vxtest::EchoModeName(info.param.mode);
}

// Runs the steps; the panel side is opened before the first step that is
// neither a preset nor an added pin. Returns the number of outside sets.
// The host stops a write exchange that feeds itself with an "echo loop"
// error, which fails the scenario.
inline int32_t RunScenario(const Scenario& scenario, PanelHarness& panel) {
    bool opened = false;
    int32_t sets = 0;
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        const Step& step = scenario.steps[i];
        if (step.kind != Step::PRESET && step.kind != Step::ADD_PIN && !opened) {
            panel.Open(scenario.restored);
            opened = true;
        }
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.kind) {
        case Step::PRESET: panel.Set(step.pin, step.value); break;
        case Step::ADD_PIN: panel.AddPin(step.datatype, step.pin, step.text); break;
        case Step::SET:
            panel.Set(step.pin, step.value);
            ++sets;
            break;
        case Step::SET_TEXT:
            panel.SetText(step.pin, step.text);
            ++sets;
            break;
        case Step::IDLE:
            for (int32_t t = 0; t < step.pin; ++t) panel.Idle();
            break;
        case Step::CONNECT: panel.Connection(step.pin, true); break;
        case Step::DISCONNECT: panel.Connection(step.pin, false); break;
        case Step::EXPECT_WITHOUT_ECHO:
        case Step::EXPECT_WITH_ECHO:
            if ((step.kind == Step::EXPECT_WITH_ECHO) != (panel.Mode() != EchoMode::None)) break;
            [[fallthrough]];
        case Step::EXPECT: {
            const float expected = static_cast<float>(step.value);
            EXPECT_EQ(vxtest::FloatBits(panel.Get(step.pin)), vxtest::FloatBits(expected))
                << "pin " << step.pin << " is " << panel.Get(step.pin) << ", expected "
                << expected;
            break;
        }
        case Step::EXPECT_NEAR:
            EXPECT_NEAR(panel.Get(step.pin), step.value, step.tolerance) << "pin " << step.pin;
            break;
        case Step::EXPECT_LIST: EXPECT_EQ(panel.ListText(step.pin), step.text); break;
        case Step::EXPECT_IDLE: EXPECT_EQ(panel.IdleRequested(), step.value != 0.0); break;
        }
    }
    if (!opened) panel.Open(scenario.restored);
    return sets;
}

// Runs one scenario in one echo mode, in a harness of its own: the body of
// each family's parameterised scenario test.
inline void RunScenarioCase(const ScenarioCase& c) {
    PanelHarness panel(ModulePath(c.scenario->deliverable), c.mode, c.scenario->options);
    RunScenario(*c.scenario, panel);
}

// As RunScenarioCase, for a module whose notifications stay bounded: each
// outside change is one notification and may bring at most two writes (a
// range map writes both Scale_Out pins), each write at most one report, which
// writes nothing new; Initialise writes at most two pins. More would mean a
// write exchange that feeds itself.
inline void RunScenarioCaseWithBoundedNotifications(const ScenarioCase& c) {
    PanelHarness panel(ModulePath(c.scenario->deliverable), c.mode);
    const int32_t sets = RunScenario(*c.scenario, panel);
    EXPECT_LE(panel.Notifications(), 2 + 3 * sets);
}

// Harness options for a repeating pin with n counted copies besides the spare.
inline HarnessOptions Copies(int32_t n) {
    HarnessOptions options;
    options.repeat_count = n;
    return options;
}

// The steps of a, then those of b.
inline std::vector<Step> Concat(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace panel_test
