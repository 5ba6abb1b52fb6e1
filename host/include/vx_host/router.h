// Where an instance's outputs go: the patch's routing (routing.h) answers
// for every instance. Calls arrive from inside a module's call, so they
// never throw; a failure is handed to the sending side (AudioSide::Fail).
#pragma once

#include <cstdint>

#include "vx_host/pin.h"

namespace vxhost {

class Instance;

class Router {
public:
    virtual ~Router() = default;
    // An output reported its status (HM_PIN_STATUS) effective at when.
    virtual void OnOutputStatus(Instance& from, int32_t pin, int32_t status, int64_t when) = 0;
    // An output sent MIDI (HM_SEND_MIDI) at when.
    virtual void OnMidiOut(Instance& from, int32_t pin, int32_t message, int64_t when) = 0;
    // The panel side changed a pin the audio side shares (IO_UI_COMMUNICATION
    // with IO_ALSO_DSP): the value goes into the pin's variable, with an
    // ET_PIN_UPDATE ST_CHANGED at the current clock.
    virtual void OnPanelToAudio(Instance& instance, int32_t pin, const PinValue& value) = 0;
};

}  // namespace vxhost
