// The inputs of an instance by kind, and a change of one of them at a clock,
// as the host delivers it: the value goes into the module's variable, then
// an ET_PIN_UPDATE with the status arrives.
#pragma once

#include <cstdint>
#include <vector>

#include "vx_host/vx_host.h"

namespace validator {

// Inputs and settings with an audio-side pin that take a value (neither
// audio nor MIDI), in table order.
std::vector<int32_t> ValueInputs(const vxhost::Instance& instance);
std::vector<int32_t> AudioInputs(const vxhost::Instance& instance);
std::vector<int32_t> MidiInputs(const vxhost::Instance& instance);
bool HasPanelSide(const std::string& path);

// Queues the change for clock (at or after the host's clock); it arrives
// before the stretch that starts there.
void ChangePin(vxhost::Host& host, vxhost::Instance& instance, int32_t pin,
               const vxhost::PinValue& value, int32_t status, uint32_t clock);
// A status alone (the variable keeps its value).
void SendStatus(vxhost::Host& host, vxhost::Instance& instance, int32_t pin, int32_t status,
                uint32_t clock);

}  // namespace validator
