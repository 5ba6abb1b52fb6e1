// A test-only deliverable with value outputs, for the host's routing of
// values along wires: "Value Out" (float) and "Text Out" (text). The command
// 'set ' f32 v [i32 status] (through MO_GUI_MESSAGE) sets Value Out to v and
// Text Out to "text <v>", and reports both outputs' status at the current
// sample clock: the status given, ST_CHANGED when none is.
#include <cstdio>
#include <cstring>

#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/vx_export.h"

namespace {

class Module : public VXModule_base {
public:
    Module(VXHostCallback host, int32_t host_data) : VXModule_base(host, host_data) {}

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        if (index == 0) {
            p->name = "Value Out";
            p->direction = DR_OUT;
            p->datatype = DT_FLOAT32;
            p->variable = &m_value;
            return true;
        }
        if (index == 1) {
            p->name = "Text Out";
            p->direction = DR_OUT;
            p->datatype = DT_STRING;
            p->variable = &m_text;
            return true;
        }
        return false;
    }

    void OnGuiMessage(int32_t id, int32_t size, void* data) override {
        if (id != int32_t(VX_FOURCC('s', 'e', 't', ' ')) || size < 4) return;
        std::memcpy(&m_value, data, 4);
        int32_t status = ST_CHANGED;
        if (size >= 8) std::memcpy(&status, static_cast<const char*>(data) + 4, 4);
        std::snprintf(m_buffer, sizeof m_buffer, "text %g", double(m_value));
        m_text = m_buffer;
        GetPin(0)->TransmitStatus(SampleClock(), status);
        GetPin(1)->TransmitStatus(SampleClock(), status);
    }

private:
    float m_value = 0.0f;
    const char* m_text = "";
    char m_buffer[32] = {};
};

const vx::Identity kIdentity = {"Value fixture", "test:values", "", 2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)
