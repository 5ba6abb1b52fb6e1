// An instance: creation of its audio side, the pin declarations and the
// host's pin table with its three numberings.
#include "vx_host/instance.h"

#include <cstdlib>
#include <cstring>

#include "vx_host/error.h"
#include "vx_host/pin_store.h"
#include "vx_host/values.h"

namespace vxhost {

namespace {

// A module that keeps answering true is stopped here.
constexpr int32_t kMaxDeclarations = 4096;

std::string Text(const char* p) { return p ? std::string(p) : std::string(); }

}  // namespace

Instance::Instance(int32_t id, std::string name, std::shared_ptr<Library> library,
                   const HostConfig& config, Transcript& transcript, PanelPost& post,
                   Router& router, const InstanceOptions& options)
    : m_id(id),
      m_name(std::move(name)),
      m_library(std::move(library)),
      m_repeat_count(options.repeat_count),
      m_audio(*this, config, transcript, router),
      m_panel(*this, config, transcript, post, router) {
    if (m_repeat_count < 0) throw HostError("instance '" + m_name + "': negative repeat count");
    m_handle = RegisterCallbackTarget(this);
    try {
        m_audio.Create(m_handle);
        m_audio.Dispatch(MO_SET_SAMPLE_RATE, 0, 0, nullptr, config.sample_rate);
        m_audio.Dispatch(MO_SET_BLOCK_SIZE, 0, config.block_size);
        QueryDeclarations();
        BuildRepeatedTail();
    } catch (...) {
        try {
            m_audio.Close();
        } catch (...) {
        }
        UnregisterCallbackTarget(m_handle);
        throw;
    }
}

Instance::~Instance() {
    try {
        m_panel.Close();
    } catch (...) {
    }
    try {
        m_audio.Close();
    } catch (...) {
    }
    UnregisterCallbackTarget(m_handle);
}

bool Instance::IsRevision2150() const {
    const int32_t v = Identity().sdk_version;
    return v > 0 && v <= VX_SDK_VERSION_2150;
}

void Instance::QueryDeclarations() {
    m_pins.clear();
    for (int32_t j = 0;; ++j) {
        if (j >= kMaxDeclarations)
            throw HostError("instance '" + m_name + "': more than " +
                            std::to_string(kMaxDeclarations) + " pin declarations");
        VXPinProperties p;
        std::memset(&p, 0, sizeof p);
        if (m_audio.Dispatch(MO_GET_PIN_PROPERTIES, j, 0, &p) == 0) break;
        HostPin pin;
        PinInfo& info = pin.info;
        info.declaration_index = j;
        info.panel_index = j;
        info.name = Text(p.name);
        info.direction = p.direction;
        info.datatype = p.datatype;
        info.flags = p.flags;
        info.has_default = p.default_value != nullptr;
        info.default_text = Text(p.default_value);
        info.has_extra = p.extra != nullptr;
        info.extra = Text(p.extra);
        info.variable = p.variable;
        m_pins.push_back(std::move(pin));
    }
    m_declared = static_cast<int32_t>(m_pins.size());

    const bool every_pin = IsRevision2150();
    int32_t audio = 0;
    for (HostPin& pin : m_pins) {
        const bool ui_only =
            (pin.info.flags & IO_UI_COMMUNICATION) != 0 && (pin.info.flags & IO_ALSO_DSP) == 0;
        pin.info.audio_index = every_pin || !ui_only ? audio++ : -1;
        StoreValue(pin, DefaultPinValue(pin.info));
        InitPanelState(pin);
    }

    // The private pair that carries values from the audio side to the panel.
    m_dsp_out = -1;
    m_dsp_in = -1;
    for (int32_t i = 0; i < m_declared; ++i) {
        const PinInfo& info = m_pins[i].info;
        if (info.name == "DSP 2 GUI - Out" && info.IsOutput() && info.HasAudioSide() &&
            m_dsp_out < 0)
            m_dsp_out = i;
        if (info.name == "DSP 2 GUI - In" && info.IsInput() && m_dsp_in < 0) m_dsp_in = i;
    }
}

void Instance::BuildRepeatedTail() {
    m_pins.resize(m_declared);

    // A repeating last pin repeats on the side(s) it lives on: a panel-only
    // one (such as flags 0x44C) gets panel indices only.
    if (m_declared > 0) {
        const PinInfo last = m_pins[m_declared - 1].info;
        if ((last.flags & IO_REPEATING) != 0) {
            int32_t audio = last.audio_index + 1;
            for (int32_t k = 1; k <= m_repeat_count; ++k) {
                HostPin pin;
                pin.info = last;
                pin.info.repeat_number = k;
                pin.info.name = last.name + " " + std::to_string(k + 1);
                pin.info.variable = nullptr;
                pin.info.audio_index = last.HasAudioSide() ? audio++ : -1;
                pin.info.panel_index = m_declared + k - 1;
                StoreValue(pin, DefaultPinValue(pin.info));
                InitPanelState(pin);
                m_pins.push_back(std::move(pin));
            }
        }
    }

    m_by_audio_index.clear();
    for (size_t i = 0; i < m_pins.size(); ++i) {
        if (m_pins[i].info.HasAudioSide()) m_by_audio_index.push_back(static_cast<int32_t>(i));
    }
}

void Instance::SetRepeatCount(int32_t count) {
    if (m_audio.IsOpen() || m_audio.IsClosed())
        throw HostError("instance '" + m_name + "': repeat count changed after open");
    if (count < 0) throw HostError("instance '" + m_name + "': negative repeat count");
    bool added = false;
    for (const HostPin& pin : m_pins) added = added || pin.info.added;
    if (m_panel.IsCreated() || m_panel.IsClosed() || added)
        throw HostError("instance '" + m_name + "': repeat count changed after the panel side began");
    m_repeat_count = count;
    BuildRepeatedTail();
}

int32_t Instance::AudioPinCount() const { return static_cast<int32_t>(m_by_audio_index.size()); }

int32_t Instance::FindPin(const std::string& name) const {
    for (size_t i = 0; i < m_pins.size(); ++i)
        if (m_pins[i].info.name == name) return static_cast<int32_t>(i);
    if (name.size() > 1 && name[0] == '#') {
        char* end = nullptr;
        const long n = std::strtol(name.c_str() + 1, &end, 10);
        if (*end == '\0' && n >= 0 && n < static_cast<long>(m_pins.size()))
            return static_cast<int32_t>(n);
    }
    return -1;
}

int32_t Instance::PinByAudioIndex(int32_t audio_index) const {
    if (audio_index < 0 || audio_index >= static_cast<int32_t>(m_by_audio_index.size())) return -1;
    return m_by_audio_index[audio_index];
}

int32_t Instance::PinByPanelIndex(int32_t panel_index) const {
    return panel_index >= 0 && panel_index < static_cast<int32_t>(m_pins.size()) ? panel_index
                                                                                  : -1;
}

int32_t Instance::AddPanelPin(int32_t datatype, int32_t direction, const std::string& name) {
    switch (datatype) {
    case DT_CHOICE:
    case DT_STRING:
    case DT_BOOLEAN:
    case DT_FLOAT32:
    case DT_INT32:
        break;
    default:
        return -1;
    }
    int32_t added = 0;
    for (const HostPin& pin : m_pins) added += pin.info.added ? 1 : 0;
    if (added >= kMaxAddedPanelPins) return -1;
    HostPin pin;
    pin.info.added = true;
    pin.info.panel_index = static_cast<int32_t>(m_pins.size());
    pin.info.name = name;
    pin.info.direction = direction;
    pin.info.datatype = datatype;
    InitPanelState(pin);
    m_pins.push_back(std::move(pin));
    return m_pins.back().info.panel_index;
}

int32_t Instance::OnPanelRequest(VXGuiRecord* record, int32_t opcode, int32_t index,
                                 int32_t value, void* ptr, float opt) {
    return m_panel.OnHostRequest(record, opcode, index, value, ptr, opt);
}

int32_t Instance::OnAudioRequest(VXModuleRecord* record, int32_t opcode, int32_t index,
                                 int32_t value, void* ptr, float opt) {
    return m_audio.OnHostRequest(record, opcode, index, value, ptr, opt);
}

}  // namespace vxhost
