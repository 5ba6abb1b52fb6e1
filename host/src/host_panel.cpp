// The host's panel facade: opening panel sides, panel values set and read
// from outside, idle ticks, the audio sides' mail to their panels, and the
// way from a panel write to the audio side. Panel wires are in patch.cpp.
#include "vx_host/host.h"
#include "vx_host/pin_store.h"
#include "vx_host/values.h"

namespace vxhost {

namespace {

// The pin's 4-byte value as GetPanelValue answers it.
float PanelNumber(const HostPin& pin) {
    // The type decides how the word is read; the result is then narrowed to float, which is exact
    // for whole numbers up to 16777216.
    return static_cast<float>(PanelWordValue(pin.info, pin.panel.word).number);
}

}  // namespace

void Host::OpenPanel(const std::string& instance, bool restored) {
    GetInstance(instance).Panel().Open(restored);
}

int32_t Host::AddPanelPin(const std::string& instance, int32_t datatype, int32_t direction,
                          const std::string& name) {
    const int32_t index = GetInstance(instance).AddPanelPin(datatype, direction, name);
    // A negative index means that the type is not possible for a panel pin; it never reaches the
    // caller.
    if (index < 0)
        throw HostError("panel pin " + instance + "." + name + ": a panel pin cannot be of type " +
                        DataTypeName(datatype));
    return index;
}

// Every panel value set from outside ends here. Audio and MIDI pins are refused before the write,
// as they have no panel value.
void Host::ApplyPanelValue(Instance& instance, int32_t pin, const PinValue& value) {
    const PinInfo& info = instance.Pin(pin).info;
    if (info.IsAudio() || info.IsMidi())
        throw HostError("panel value " + PinPlace(instance, pin) + ": an " +
                        DataTypeName(info.datatype) + " pin has no panel value");
    if (info.datatype == DT_STRING) instance.Panel().WriteTextFromOutside(pin, value.text);
    else instance.Panel().WriteFromOutside(pin, PanelWord(info, value));
}

std::pair<Instance*, int32_t> Host::ResolvePanelIndex(const std::string& instance,
                                                      int32_t pin) {
    Instance& i = GetInstance(instance);
    // PinByPanelIndex serves only as the test that the pin exists; the number itself is passed on
    // as it came.
    if (i.PinByPanelIndex(pin) < 0)
        throw HostError("panel value " + instance + ".#" + std::to_string(pin) +
                        ": no such panel pin");
    return {&i, pin};
}

// The number is converted completely before the panel is touched, so a refused number leaves the
// old value in place.
void Host::SetPanelNumber(Instance& instance, int32_t pin, double number,
                          const std::string& place) {
    const PinInfo& info = instance.Pin(pin).info;
    PinValue value;
    // A float pin takes any float, NaN and infinities included.
    if (IsFloatPin(info)) {
        value.number = number;
    } else {
        try {
            value = NumberPinValue(info, number);
        } catch (const HostError& e) {
            // NumberPinValue is given the pin's info but not its instance, so the place is added
            // to its message here.
            throw HostError("panel value " + place + ": " + e.what());
        }
    }
    ApplyPanelValue(instance, pin, value);
}

void Host::SetPanelValue(const std::string& instance, int32_t pin, double number) {
    auto [i, p] = ResolvePanelIndex(instance, pin);
    SetPanelNumber(*i, p, number, instance + ".#" + std::to_string(pin));
}

void Host::SetPanelValue(const std::string& instance, const std::string& pin, double number) {
    auto [i, p] = Resolve(instance, pin, "panel value");
    SetPanelNumber(*i, p, number, instance + "." + pin);
}

void Host::SetPanelValue(const std::string& instance, const std::string& pin,
                         const std::string& text) {
    auto [i, p] = Resolve(instance, pin, "panel value");
    PinValue value;
    // Only the parsing is inside the try. An error from ApplyPanelValue names its place already
    // and would otherwise name it twice.
    try {
        value = ParsePinValue(i->Pin(p).info, text);
    } catch (const HostError& e) {
        throw HostError("panel value " + instance + "." + pin + ": " + e.what());
    }
    ApplyPanelValue(*i, p, value);
}

float Host::GetPanelValue(const std::string& instance, int32_t pin) {
    auto [i, p] = ResolvePanelIndex(instance, pin);
    return PanelNumber(i->Pin(p));
}

float Host::GetPanelValue(const std::string& instance, const std::string& pin) {
    auto [i, p] = Resolve(instance, pin, "panel value");
    return PanelNumber(i->Pin(p));
}

uint32_t Host::GetPanelWord(const std::string& instance, const std::string& pin) {
    auto [i, p] = Resolve(instance, pin, "panel value");
    // The bare word, for callers that need all 32 bits; GetPanelValue's float cannot hold every
    // 32-bit integer.
    return i->Pin(p).panel.word;
}

std::string Host::GetPanelText(const std::string& instance, const std::string& pin) {
    auto [i, p] = Resolve(instance, pin, "panel text");
    return PanelText(i->Pin(p));
}

// All ticks share one m_post.Act. The count tells the caller how many panels were ticked, and 0
// means that none was open and asking.
int32_t Host::Idle() {
    int32_t sent = 0;
    m_post.Act([&] {
        for (auto& instance : m_instances) {
            PanelSide& panel = instance->Panel();
            if (!panel.IsCreated() || !panel.IdleRequested()) continue;
            panel.Idle();
            ++sent;
        }
    });
    return sent;
}

void Host::DeliverPanelMail() {
    bool any = false;
    // Once one panel has mail, the others are no longer asked; the loop below asks each of them
    // itself.
    for (auto& instance : m_instances) any = any || instance->Panel().HasMail();
    if (!any) return;
    m_post.Act([&] {
        for (auto& instance : m_instances)
            if (instance->Panel().HasMail()) instance->Panel().DeliverMail();
    });
}

// Carries a value written on the panel over to the same pin's audio side, either by storing it or
// by queueing a status, depending on whether that side is running.
void Host::OnPanelToAudio(Instance& instance, int32_t pin, const PinValue& value) {
    HostPin& p = instance.Pin(pin);
    // Before the start the value waits for Start, which writes every
    // variable and sends the first status.
    if (!m_started || instance.Audio().IsClosed()) {
        // Without a running audio side there is nobody to receive an event, so only the stored
        // value changes.
        StoreValue(p, value);
        return;
    }
    // Once running, the variable is not written here: the value travels with the ST_CHANGED
    // status, stamped with the current clock, and so takes its turn among the other events.
    QueueStatus(instance, pin, ST_CHANGED, m_clock, &value, false);
}

}  // namespace vxhost
