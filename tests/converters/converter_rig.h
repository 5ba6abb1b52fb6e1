// A converter with a panel side in a host of its own, next to a list
// control: the panel fixture, whose "Mode" pin is given the list text the
// test names and wired to the converter's "List" pin, as a list control on a
// panel would be. Pins are named by panel index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module_rig.h"
#include "panel_test_util.h"

namespace convtest {

inline std::string FixturePath() { return std::string(VX_FIXTURE_DIR) + "/panel_fixture.vxm"; }

struct ConverterRig {
    ConverterRig(const std::string& deliverable, vxhost::EchoMode mode)
        : host(vxtest::RigConfig()),
          conv(host.AddInstance(vxtest::ModulePath(deliverable), "conv")) {
        conv.Panel().SetEchoMode(mode);
    }

    // Adds the list control with this list and wires it to "List".
    void AttachList(const std::string& list) {
        vxhost::Instance& ctl = host.AddInstance(FixturePath(), "ctl");
        host.OpenPanel("ctl");
        paneltest::PanelCommand(ctl, hosttest::Id("list"), {paneltest::MODE}, list);
        host.ConnectPanel("conv.List", "ctl.Mode");
    }

    void Open(bool restored = false) { host.OpenPanel("conv", restored); }
    void Set(int32_t pin, double value) { host.SetPanelValue("conv", pin, value); }
    float Get(int32_t pin) { return host.GetPanelValue("conv", pin); }
    // The converter's own writes to a panel pin so far.
    size_t Writes(int32_t pin) const {
        size_t n = 0;
        for (const auto& e : host.GetTranscript().PanelRequests(conv.Id(), HG_SET_VALUE))
            if (e.index == pin) ++n;
        return n;
    }
    size_t ListReads() const {
        return host.GetTranscript().PanelRequests(conv.Id(), HG_GET_LIST_TEXT).size();
    }

    vxhost::Host host;
    vxhost::Instance& conv;
};

}  // namespace convtest
