// An instance: creation of its audio side and the reading of its pin
// declarations; the requests of both sides go to their answers.
#include "vx_host/instance.h"

#include <cstring>

#include "vx_host/error.h"
#include "vx_host/module_text.h"

namespace vxhost {

namespace {

// A module that keeps answering true is stopped here.
constexpr int32_t kMaxDeclarations = 4096;

}  // namespace

Instance::Instance(int32_t id, std::string name, std::shared_ptr<Library> library,
                   const HostConfig& config, Transcript& transcript, PanelPost& post,
                   Router& router, const InstanceOptions& options)
    : m_id(id),
      m_name(std::move(name)),
      m_library(std::move(library)),
      m_clock{config.start_clock, config.start_clock},
      m_audio(*this, config, transcript, m_pins, m_clock),
      m_panel(*this, transcript, post, router, m_pins, m_mail, m_clock),
      m_audio_requests(*this, config, transcript, m_audio, m_pins, m_mail, router),
      m_panel_requests(*this, transcript, post, m_panel, m_pins, router, m_clock) {
    // Checked before anything is registered or created, so this throw has nothing to undo.
    if (options.repeat_count < 0)
        throw HostError("instance '" + m_name + "': negative repeat count");
    // The handle has to exist before Create, which passes it on for the module's side.
    m_handle = RegisterCallbackTarget(this);
    try {
        m_audio.Create(m_handle);
        // The module gets its sample rate and block size before it is asked for its pins, and the
        // repeat count is applied only once the declarations are stored.
        m_audio.Dispatch(MO_SET_SAMPLE_RATE, 0, 0, nullptr, config.sample_rate);
        m_audio.Dispatch(MO_SET_BLOCK_SIZE, 0, config.block_size);
        m_pins.SetDeclared(QueryDeclarations(), IsRevision2150());
        m_pins.SetRepeatCount(options.repeat_count);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the audio side is closed and the
        // handle given back here. An error from Close is dropped, so that the first failure is the
        // one rethrown.
        try {
            m_audio.Close();
        } catch (...) {
        }
        UnregisterCallbackTarget(m_handle);
        throw;
    }
}

// The panel side closes before the audio side, and the handle goes last, so it stays registered
// while both close. Each Close has its own try, because an exception from one must neither leave
// the destructor nor skip the next step.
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

// True for versions from 1 up to VX_SDK_VERSION_2150; zero or a negative number does not count as
// a version.
bool Instance::IsRevision2150() const {
    const int32_t v = Identity().sdk_version;
    return v > 0 && v <= VX_SDK_VERSION_2150;
}

// Asks for index 0, 1, 2 and so on until the module answers 0; a pin's place in the result is its
// declaration index.
std::vector<HostPin> Instance::QueryDeclarations() {
    std::vector<HostPin> pins;
    for (int32_t j = 0;; ++j) {
        if (j >= kMaxDeclarations)
            throw HostError("instance '" + m_name + "': more than " +
                            std::to_string(kMaxDeclarations) + " pin declarations");
        VXPinProperties p;
        // Cleared for each index, so a field the module leaves unset reads as zero or null and not
        // as the previous pin's value.
        std::memset(&p, 0, sizeof p);
        if (m_audio.Dispatch(MO_GET_PIN_PROPERTIES, j, 0, &p) == 0) break;
        HostPin pin;
        PinInfo& info = pin.info;
        info.name = BoundedText(p.name);
        info.direction = p.direction;
        info.datatype = p.datatype;
        info.flags = p.flags;
        // Kept apart from the text, since BoundedText gives an empty string both for null and for
        // an empty default.
        info.has_default = p.default_value != nullptr;
        info.default_text = BoundedText(p.default_value);
        info.has_extra = p.extra != nullptr;
        info.extra = BoundedText(p.extra);
        // The address itself is kept, not a copy of what it points to.
        info.variable = p.variable;
        pins.push_back(std::move(pin));
    }
    return pins;
}

void Instance::SetRepeatCount(int32_t count) {
    // The count may change only before the audio side opens and before the panel side is created
    // or has added pins. Each check comes ahead of the change, so a refused call leaves the pins
    // as they were.
    if (m_audio.IsOpen() || m_audio.IsClosed())
        throw HostError("instance '" + m_name + "': repeat count changed after open");
    if (count < 0) throw HostError("instance '" + m_name + "': negative repeat count");
    if (m_panel.IsCreated() || m_panel.IsClosed() || m_pins.HasAddedPins())
        throw HostError("instance '" + m_name +
                        "': repeat count changed after the panel side began");
    m_pins.SetRepeatCount(count);
}

int32_t Instance::OnAudioRequest(VXModuleRecord* record, int32_t opcode, int32_t index,
                                 int32_t value, void* ptr, float opt) {
    return m_audio_requests.Answer(record, opcode, index, value, ptr, opt);
}

int32_t Instance::OnPanelRequest(VXGuiRecord* record, int32_t opcode, int32_t index,
                                 int32_t value, void* ptr, float opt) {
    return m_panel_requests.Answer(record, opcode, index, value, ptr, opt);
}

}  // namespace vxhost
