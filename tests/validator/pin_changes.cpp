/*
 * Selects an instance's audio-side inputs by kind and queues changes to them on the host. The
 * selectors return positions in the pin table, which ChangePin and SendStatus take as they are; a
 * change is a stored value followed by a queued status event.
 */
#include "pin_changes.h"

namespace validator {

namespace {

// keep sees only inputs that have an audio side. Pins come out in table order, so a seeded draw
// from the result depends on that order.
template <typename Keep>
std::vector<int32_t> Select(const vxhost::Instance& instance, Keep keep) {
    std::vector<int32_t> pins;
    for (int32_t p = 0; p < static_cast<int32_t>(instance.Pins().size()); ++p) {
        const vxhost::PinInfo& info = instance.Pin(p).info;
        if (info.IsInput() && info.HasAudioSide() && keep(info)) pins.push_back(p);
    }
    return pins;
}

}  // namespace

std::vector<int32_t> ValueInputs(const vxhost::Instance& instance) {
    return Select(instance, [](const vxhost::PinInfo& i) { return !i.IsAudio() && !i.IsMidi(); });
}

std::vector<int32_t> AudioInputs(const vxhost::Instance& instance) {
    return Select(instance, [](const vxhost::PinInfo& i) { return i.IsAudio(); });
}

std::vector<int32_t> MidiInputs(const vxhost::Instance& instance) {
    return Select(instance, [](const vxhost::PinInfo& i) { return i.IsMidi(); });
}

// Asks by trying: a throwaway host loads the module and attempts to create its panel, and both go
// when the function returns.
bool HasPanelSide(const std::string& path) {
    vxhost::HostConfig config;
    config.record_transcript = false;
    config.print_messages = false;
    vxhost::Host host(config);
    return host.AddInstance(path, "probe").Panel().TryCreate();
}

void SendStatus(vxhost::Host& host, vxhost::Instance& instance, int32_t pin, int32_t status,
                uint32_t clock) {
    VxEvent e{};
    e.time_stamp = clock;
    e.type = ET_PIN_UPDATE;
    e.data1 = status;
    // The event names the pin by its audio-side index, not by its table position.
    e.ptr = instance.Pin(pin).info.audio_index;
    host.QueueEvent(instance.Name(), e);
}

void ChangePin(vxhost::Host& host, vxhost::Instance& instance, int32_t pin,
               const vxhost::PinValue& value, int32_t status, uint32_t clock) {
    // Stored now, written into the variable when the status is delivered.
    instance.Pin(pin).value = value;
    SendStatus(host, instance, pin, status, clock);
}

}  // namespace validator
