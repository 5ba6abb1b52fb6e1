// The host's delivery of notices to panel sides (GO_PIN_CHANGED,
// GO_PIN_CONNECTED, GO_PIN_DISCONNECTED), shared by every instance of a
// host, and the bound that keeps an exchange of writes and reports from
// running forever.
//
// Every change the host makes to panel pins happens inside an action: a
// call a test, the tool or the patch makes (a value set from outside, a
// dispatcher call, an idle tick, the panel's mail after a block). Notices
// posted meanwhile queue up in order, and the outermost action delivers them
// before it returns, together with the notices those deliveries post in turn.
// An action that delivers more than HostConfig::max_panel_notifications
// GO_PIN_CHANGED, or nests panel calls deeper than kMaxPanelNesting, stops
// delivering and fails with a HostError "... echo loop ..." when control is
// back with the host (never from inside a module's call).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "vx_host/config.h"

namespace vxhost {

class Instance;

// How deep panel calls may nest (a module's write reported to it while it
// writes, and so on).
constexpr int32_t kMaxPanelNesting = 256;

struct PanelNotice {
    Instance* instance = nullptr;
    int32_t opcode = 0;  // GO_ code
    int32_t index = 0;   // panel index
};

class PanelPost {
public:
    explicit PanelPost(const HostConfig& config) : m_config(config) {}

    // Runs action as an outside action, or as part of the one running.
    void Act(const std::function<void()>& action);

    void Post(const PanelNotice& notice) { m_queue.push_back(notice); }
    // Delivers what is pending now, inside the running action (which must
    // not be inside a panel's call), so that a series of changes reaches
    // the panels one settled change after the other.
    void Settle();

    // Called before a GO_PIN_CHANGED is delivered to instance: false, once
    // the action has delivered as many as the bound allows.
    bool CountNotification(const Instance& instance);
    // Around every panel dispatcher call: false (the call is not made) when
    // the nesting bound is passed; EnterCall's true asks for a LeaveCall.
    bool EnterCall(const Instance& instance);
    void LeaveCall() { --m_nesting; }
    // An exception caught where it could not be thrown (inside a module's
    // call): the action fails with it when it returns.
    void Fail(const std::string& message);

private:
    const HostConfig& m_config;
    std::deque<PanelNotice> m_queue;
    int32_t m_depth = 0;
    int32_t m_nesting = 0;
    int64_t m_delivered = 0;
    std::string m_error;
};

}  // namespace vxhost
