#include "vx_sdk2/VXGUI_base.h"

#include <cstring>
#include <vector>

#include "vx_sdk2/vx_assert.h"

namespace {

// One pin handle for the whole library, rewritten by every GetPin.
VXGuiPin g_shared_pin(0, nullptr);

}  // namespace

// ---- VXGuiPin ----

int32_t VXGuiPin::GetInt() {
    int32_t v = 0;
    m_owner->CallHost(HG_GET_VALUE, m_index, 0, &v);
    return v;
}

float VXGuiPin::GetFloat() {
    // The host writes 4 bytes; they are read back as a float.
    int32_t word = 0;
    m_owner->CallHost(HG_GET_VALUE, m_index, 0, &word);
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

void VXGuiPin::SetInt(int32_t v) { m_owner->CallHost(HG_SET_VALUE, m_index, v, nullptr, 0.0f); }

void VXGuiPin::SetFloat(float f) { m_owner->CallHost(HG_SET_VALUE, m_index, 0, nullptr, f); }

void VXGuiPin::SetText(const std::string& text) {
    m_owner->CallHost(HG_SET_TEXT, m_index, 0, const_cast<char*>(text.c_str()));
}

std::string VXGuiPin::GetText() {
    // The answer is the address of a zero-terminated text the host owns.
    const intptr_t address = m_owner->CallHost(HG_GET_TEXT, m_index);
    const char* text = reinterpret_cast<const char*>(address);
    return text ? std::string(text) : std::string();
}

std::u16string VXGuiPin::GetListText() {
    // First ask for the capacity the text needs, terminating zero included.
    const int32_t n = m_owner->CallHost(HG_GET_LIST_TEXT, m_index, 0, nullptr);
    if (n <= 0) return std::u16string();
    // The buffer starts cleared and the text is taken up to its first zero,
    // but never past the n units requested, whatever the host wrote.
    std::vector<char16_t> buffer(static_cast<size_t>(n), u'\0');
    m_owner->CallHost(HG_GET_LIST_TEXT, m_index, n, buffer.data());
    size_t length = 0;
    while (length < buffer.size() && buffer[length] != u'\0') ++length;
    return std::u16string(buffer.data(), length);
}

// ---- VXGUI_base ----

VXGUI_base::VXGUI_base(VXHostCallback host, int32_t host_data) : vxaudioMaster(host) {
    std::memset(&m_record, 0, sizeof m_record);
    m_record.tag = VX_TAG_GUI;
    m_record.version = 1;
    m_record.dispatcher = &VXGUI_base::DispatchEntry;
    m_record.host_data = host_data;
    m_record.object = this;
}

VXGUI_base::~VXGUI_base() {}

int32_t VXGUI_base::Dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr,
                             float opt) {
    switch (opcode) {
    case GO_INITIALISE:
        Initialise(index == 1);
        return 0;
    case GO_CLOSE:
        Close();
        delete this;
        return 1;
    case GO_PAINT:
        Paint(index, static_cast<int32_t*>(ptr));
        return 0;
    case GO_POINT_EVENT_3:
    case GO_POINT_EVENT_4:
    case GO_POINT_EVENT_5: {
        // The sixth argument is a plain 32-bit word here; pass its bits on.
        int32_t word;
        std::memcpy(&word, &opt, sizeof word);
        const VXPoint point{index, value};
        if (opcode == GO_POINT_EVENT_3) OnPointEvent3(ptr, word, point);
        else if (opcode == GO_POINT_EVENT_4) OnPointEvent4(ptr, word, point);
        else OnPointEvent5(ptr, word, point);
        return 0;
    }
    case GO_DSP_MESSAGE:
        OnDspMessage(value, index, ptr);
        return 0;
    case GO_PIN_CHANGED: {
        // A handle of its own, so that the shared one of GetPin stays as it is.
        VXGuiPin pin(index, this);
        OnPinChanged(pin);
        return 0;
    }
    case GO_NOTIFY_8:
        OnNotify8(ptr);
        return 0;
    case GO_NOTIFY_9:
        OnNotify9(ptr);
        return 0;
    case GO_IDLE:
        return OnIdle() ? 1 : 0;
    case GO_PIN_CONNECTED:
        OnPinConnected(index);
        return 0;
    case GO_PIN_DISCONNECTED:
        OnPinDisconnected(index);
        return 0;
    default:
        return 0;
    }
}

void VXGUI_base::Initialise(bool) { PinListUpdated(); }
void VXGUI_base::Close() {}
void VXGUI_base::Paint(int32_t, int32_t*) {}
void VXGUI_base::OnPointEvent3(void*, int32_t, VXPoint) {}
void VXGUI_base::OnPointEvent4(void*, int32_t, VXPoint) {}
void VXGUI_base::OnPointEvent5(void*, int32_t, VXPoint) {}
void VXGUI_base::OnNotify8(void*) {}
void VXGUI_base::OnNotify9(void*) {}
bool VXGUI_base::OnIdle() { return false; }
void VXGUI_base::OnPinConnected(int32_t) {}
void VXGUI_base::OnPinDisconnected(int32_t) {}
void VXGUI_base::OnDspMessage(int32_t, int32_t, void*) {}
void VXGUI_base::OnPinChanged(VXGuiPin&) {}

int32_t VXGUI_base::CallHost(int32_t opcode, int32_t index, int32_t value, void* ptr,
                             float opt) {
    if (!VX_GUARD(vxaudioMaster != nullptr, "vxaudioMaster", "VXGUI_base", 134)) return 0;
    return vxaudioMaster(&m_record, opcode, index, value, ptr, opt);
}

VXGuiPin* VXGUI_base::GetPin(int32_t index) {
    g_shared_pin = VXGuiPin(index, this);
    return &g_shared_pin;
}

int32_t VXGUI_base::AddPin(int32_t datatype, int32_t direction, const char* name) {
    const int32_t answer = CallHost(HG_ADD_PIN, datatype, direction, const_cast<char*>(name));
    PinListUpdated();
    return answer;
}

void VXGUI_base::Request18(void* ptr) { CallHost(HG_REQUEST_18, 0, 0, ptr); }
void VXGUI_base::Request19(void* ptr) { CallHost(HG_REQUEST_19, 0, 0, ptr); }
bool VXGUI_base::Request20(void* ptr) { return CallHost(HG_REQUEST_20, 0, 0, ptr) != 0; }

int32_t VXGUI_base::DispatchEntry(VXGuiRecord* record, int32_t opcode, int32_t index,
                                  int32_t value, void* ptr, float opt) {
    return static_cast<VXGUI_base*>(record->object)->Dispatch(opcode, index, value, ptr, opt);
}
