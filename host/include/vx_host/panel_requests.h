// The answers to a panel side's host requests (HG_ opcodes): one small
// handler per opcode, found in a table. Pin opcodes take the panel index.
// Every copy the host makes is bounded: texts from a module are read up to
// kMaxModuleText bytes, HG_GET_LIST_TEXT writes at most the capacity it is
// given, its terminating zero included. Requests answer 0 until the panel
// side exists or is being created. Nothing here throws into the module: a
// failure is handed to the running action (PanelPost::Fail) and the request
// answers 0.
#pragma once

#include <cstdint>

#include "vx_host/instance_clock.h"
#include "vx_host/panel_post.h"
#include "vx_host/panel_side.h"
#include "vx_host/pin_table.h"
#include "vx_host/router.h"
#include "vx_host/transcript.h"

namespace vxhost {

class PanelRequests {
public:
    PanelRequests(Instance& owner, Transcript& transcript, PanelPost& post, PanelSide& panel,
                  PinTable& pins, Router& router, const InstanceClock& clock);

    int32_t Answer(VXGuiRecord* record, int32_t opcode, int32_t index, int32_t value, void* ptr,
                   float opt);

    // One request as a handler sees it; pin is the host pin at the panel
    // index (null when there is none), details the transcript entry's
    // details (null when nothing is recorded).
    struct Request {
        int32_t index;
        int32_t value;
        void* ptr;
        float opt;
        int32_t pin_index;
        HostPin* pin;
        TranscriptEntry* details;
    };

private:
    int32_t Redraw(const Request& r);
    int32_t PinCount(const Request& r);
    int32_t SetText(const Request& r);
    int32_t GetText(const Request& r);
    int32_t AddPin(const Request& r);
    int32_t GetValue(const Request& r);
    int32_t SetValue(const Request& r);
    int32_t SetListText(const Request& r);
    int32_t GetListText(const Request& r);
    int32_t SetIdle(const Request& r);

    using Handler = int32_t (PanelRequests::*)(const Request&);
    struct Entry {
        int32_t opcode;
        Handler handler;
    };
    static const Entry kHandlers[];

    Instance& m_owner;
    Transcript& m_transcript;
    PanelPost& m_post;
    PanelSide& m_panel;
    PinTable& m_pins;
    Router& m_router;
    const InstanceClock& m_clock;
};

}  // namespace vxhost
