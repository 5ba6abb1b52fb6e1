// Panel side: three instances of the deliverable with their panels open
// (one restored), in each of the host's three echo modes, take random panel
// values from outside (outputs included), announcements of panel wires
// coming and going, idle ticks and audio blocks. Every outside action must
// settle within a bound of pin notifications, and hand back the caller's
// floating-point control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "echo_modes.h"
#include "fp_control.h"
#include "pin_changes.h"
#include "pin_values.h"
#include "random.h"
#include "scratch_directory.h"
#include "target.h"

using namespace validator;

namespace {

constexpr int32_t kInstances = 3;
constexpr int32_t kSteps = 3000;
// GO_PIN_CHANGED deliveries one outside action may cause, in all panels
// together: the change itself and the echoes of the writes it prompts. The
// deliverables need at most 6 today; a panel that keeps answering its own
// echoes passes this bound at once.
constexpr int32_t kMaxNotificationsPerChange = 32;

bool PanelValuePin(const vxhost::PinInfo& info) {
    return !info.IsAudio() && !info.IsMidi();
}

std::string PinRef(int32_t instance, int32_t pin) {
    return "p" + std::to_string(instance) + ".#" + std::to_string(pin);
}

class PanelFuzz {
public:
    PanelFuzz(vxhost::EchoMode mode, uint64_t seed) : m_random(seed) {
        vxhost::HostConfig config;
        config.record_transcript = false;
        config.print_messages = false;
        config.cache_directory = ScratchDirectory();
        config.max_panel_notifications = kMaxNotificationsPerChange;
        m_host = std::make_unique<vxhost::Host>(config);
        for (int32_t i = 0; i < kInstances; ++i) {
            m_instances.push_back(&m_host->AddInstance(TheTarget().path, "p" + std::to_string(i)));
            m_instances.back()->Panel().SetEchoMode(mode);
        }
        // p1 is restored: it gets the pins a new panel adds (p0's) before it
        // opens, as a host restores them from a saved patch.
        for (int32_t i = 0; i < kInstances; ++i) {
            const std::string name = "p" + std::to_string(i);
            if (i == 1)
                for (const vxhost::HostPin& pin : m_instances[0]->Pins())
                    if (pin.info.added)
                        m_host->AddPanelPin(name, pin.info.datatype, pin.info.direction,
                                            pin.info.name);
            m_host->OpenPanel(name, i == 1);
        }
    }

    // GO_PIN_CHANGED delivered to all the panels so far.
    int64_t Notifications() const {
        int64_t n = 0;
        for (const vxhost::Instance* m : m_instances) n += m->Panel().PinChangedCount();
        return n;
    }

    // One random outside action; its description.
    std::string Step() {
        m_doing = "idle tick or audio block";
        switch (m_random.Below(6)) {
        case 0:
        case 1: return SetValue();
        case 2: return Connect();
        case 3: return Disconnect();
        case 4: return "idle tick, " + std::to_string(m_host->Idle()) + " panels";
        default: m_host->RunBlock(); return "audio block";
        }
    }

private:
    std::string SetValue() {
        const int32_t i = m_random.Below(kInstances);
        vxhost::Instance& m = *m_instances[i];
        std::vector<int32_t> pins;
        for (int32_t p = 0; p < m.PanelPinCount(); ++p)
            if (PanelValuePin(m.Pin(m.PinByPanelIndex(p)).info)) pins.push_back(p);
        if (pins.empty()) return "no panel value pin";
        const int32_t p = pins[m_random.Below(uint32_t(pins.size()))];
        const vxhost::PinInfo& info = m.Pin(m.PinByPanelIndex(p)).info;
        const std::string place = PinRef(i, p);
        if (info.datatype == DT_STRING) {
            const std::string text = RandomPinValue(info, m_random, Range::Wild).text;
            m_doing = "text of " + place;
            m_host->SetPanelValue(m.Name(), "#" + std::to_string(p), text);
            return "text of " + place;
        }
        double number;
        if (info.datatype == DT_CHOICE) {
            const std::vector<int32_t> values = ChoiceValues(info, Range::Tame);
            number = values[m_random.Below(uint32_t(values.size()))];
        } else {
            number = RandomPinValue(info, m_random, Range::Wild).number;
        }
        m_doing = "value " + std::to_string(number) + " on " + place;
        m_host->SetPanelValue(m.Name(), p, number);
        return m_doing;
    }

    // The host announces that a panel wire on a pin came: the panel learns
    // of it (GO_PIN_CONNECTED), then values arrive on it from outside. (Real
    // wires between two of these panels would pit two writers against each
    // other wherever a module writes its own inputs, as the two-way modules
    // do: a loop of the patch, not of a module.)
    std::string Connect() {
        const int32_t i = m_random.Below(kInstances);
        vxhost::Instance& m = *m_instances[i];
        const int32_t p = m_random.Below(static_cast<uint32_t>(m.PanelPinCount()));
        if (m.PanelPinCount() == 0 || !PanelValuePin(m.Pin(m.PinByPanelIndex(p)).info)) return "no panel value pin";
        m_doing = "connection announced on " + PinRef(i, p);
        m.Panel().Dispatch(GO_PIN_CONNECTED, p);
        m_connected.push_back({i, p});
        return m_doing;
    }

    std::string Disconnect() {
        if (m_connected.empty()) return "no connection to remove";
        const size_t k = m_random.Below(uint32_t(m_connected.size()));
        const auto [i, p] = m_connected[k];
        m_connected.erase(m_connected.begin() + k);
        m_doing = "disconnection announced on " + PinRef(i, p);
        m_instances[i]->Panel().Dispatch(GO_PIN_DISCONNECTED, p);
        return m_doing;
    }

public:
    // The action under way, for a failure's message.
    const std::string& Doing() const { return m_doing; }

private:
    std::string m_doing;
    Random m_random;
    std::unique_ptr<vxhost::Host> m_host;
    std::vector<vxhost::Instance*> m_instances;
    std::vector<std::pair<int32_t, int32_t>> m_connected;  // instance, panel index
};

}  // namespace

TEST(PanelSide, RandomChangesWiresAndTicksSettleInEveryEchoMode) {
    if (!HasPanelSide(TheTarget().path)) {
        std::printf("validator: %s has no panel side\n", TheTarget().name.c_str());
        return;
    }
    const FpControl caller = ReadFpControl();
    int64_t steps = 0, most = 0;
    for (vxhost::EchoMode mode : vxtest::kEchoModes) {
        const std::string name = vxtest::EchoModeName(mode);
        PanelFuzz fuzz(mode, DeriveSeed(TheTarget().seed, "panel " + name));
        for (int32_t step = 0; step < kSteps; ++step, ++steps) {
            std::string what = "?";
            const int64_t before = fuzz.Notifications();
            try {
                what = fuzz.Step();
            } catch (const vxhost::HostError& e) {
                FAIL() << name << ", step " << step << " (" << fuzz.Doing() << "): " << e.what()
                       << " (seed "
                       << TheTarget().seed << ")";
            }
            ASSERT_EQ(ReadFpControl(), caller) << name << ", step " << step << ": " << what;
            most = std::max(most, fuzz.Notifications() - before);
        }
    }
    std::printf("validator: panel: %lld outside actions, at most %lld notifications in one\n",
                static_cast<long long>(steps), static_cast<long long>(most));
}
