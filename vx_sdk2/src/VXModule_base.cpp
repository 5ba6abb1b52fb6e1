/*
 * Turns the host's plain C calls into method calls on a module object, and the module's requests
 * back into host callbacks. The host enters through DispatchEntry or EventEntry, which recover the
 * object from a plain pointer and pass on to Dispatch or HandleEvent; requests leave through
 * CallHost. Opening builds the pin array from the module's declarations and the host's pin count,
 * and pin events need that array. The current process function is held twice, as a member pointer
 * and as a code address in the record, and SetProcessFunction keeps the two in step.
 */
#include "vx_sdk2/VXModule_base.h"

#include <cstring>
#include <new>

#include "vx_sdk2/vx_assert.h"

namespace {

// The two words of a member-function pointer: the function word (a code
// address, or one plus a virtual-table offset for a virtual function) and the
// this-adjustment.
struct MemberWords {
    uintptr_t function;
    intptr_t adjustment;
};
// The memcpy between a member pointer and MemberWords is valid only while both are exactly two
// words, so another pointer layout must fail to compile.
static_assert(sizeof(MemberWords) == sizeof(VXModule_base::ProcessFunction), "");
static_assert(sizeof(MemberWords) == sizeof(VXModule_base::DeferredFunction), "");

template <class F>
MemberWords WordsOf(F f) {
    MemberWords w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// One record for the whole library, rewritten by every request.
VXProcessPointerInfo g_process_pointer_info;

const char kPatchStoreCondition[] =
    "(((VXPinProperties*)ptr)->flags & IO_PATCH_STORE) == 0 || "
    "(((VXPinProperties*)ptr)->flags & IO_PRIVATE) != 0 || "
    "((VXPinProperties*)ptr)->direction == DR_OUT || "
    "( ( (VXPinProperties*)ptr)->flags & IO_UI_COMMUNICATION) != 0";

// With assertions off, VX_ASSERT drops its arguments and nothing calls this, hence maybe_unused.
// An input pin with flags 0x10000 alone is refused; 0x10100 (private) or 0x10400 (panel
// communication) passes.
[[maybe_unused]] bool PatchStoreAllowed(const VXPinProperties& p) {
    return (p.flags & IO_PATCH_STORE) == 0 || (p.flags & IO_PRIVATE) != 0 ||
           p.direction == DR_OUT || (p.flags & IO_UI_COMMUNICATION) != 0;
}

// Whether a declared pin gets a VXPin on the audio side.
bool HasAudioSidePin(const VXPinProperties& p) {
#if VX_SDK_REVISION >= 2230
    // Flags 0x400 alone give no pin here, while 0x8400 does, because IO_ALSO_DSP brings the pin
    // back to the audio side.
    return (p.flags & IO_UI_COMMUNICATION) == 0 || (p.flags & IO_ALSO_DSP) != 0;
#else
    (void)p;
    return true;
#endif
}

}  // namespace

// The rate and block size are placeholders until the host sends its own through Dispatch. The pin
// array stays null until BuildPins runs.
VXModule_base::VXModule_base(VXHostCallback host, int32_t host_data)
    : vxaudioMaster(host),
      m_sample_rate(44100.0f),
      m_block_size(1024),
      m_pins(nullptr),
      m_pin_count(0),
      m_process(&VXModule_base::DefaultProcess) {
    std::memset(&m_record, 0, sizeof m_record);
    m_record.tag = VX_TAG_MODULE;
    m_record.version = 1;
    m_record.host_data = host_data;
    m_record.object = this;
    m_record.dispatcher = &VXModule_base::DispatchEntry;
    m_record.process = reinterpret_cast<VXProcessEntry>(CodeAddress(m_process));
    m_record.event_handler = &VXModule_base::EventEntry;
}

VXModule_base::~VXModule_base() {
    // Array delete destroys the pins from the last to the first.
    delete[] m_pins;
}

void VXModule_base::OnPinStatusChange(VXPin*) {}

void VXModule_base::HandleEvent(VxEvent* e) {
    VX_ASSERT(e->time_stamp == SampleClock(), "e->time_stamp == SampleClock()", "VXModule_base",
              276);
    switch (e->type) {
    case ET_PIN_UPDATE:
        // The guard covers an event arriving before the pins are built; an index outside the array
        // is dropped silently.
        if (VX_GUARD(m_pins != 0, "m_pins != 0", "VXModule_base", 150) && e->ptr >= 0 &&
            e->ptr < m_pin_count) {
            m_pins[e->ptr].OnStatusUpdate(e->data1);
        }
        break;
    case ET_MIDI:
        // Only the low 16 bits of data2 are passed on, as a signed value, so 0xFFFF arrives as -1.
        OnMidiMessage(e->time_stamp, e->data1, static_cast<int16_t>(e->data2 & 0xFFFF));
        break;
    case ET_MEMBER_CALL: {
        // The event carries only the function word; the call is made on this
        // object itself, with no this-adjustment.
        MemberWords w{static_cast<uintptr_t>(e->ptr), 0};
        DeferredFunction f;
        std::memcpy(&f, &w, sizeof f);
        // A zero function word is a null member pointer, and calling through it would be
        // undefined.
        if (w.function != 0) (this->*f)();
        break;
    }
    default:
        break;
    }
}

int32_t VXModule_base::Dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr,
                                float opt) {
    switch (opcode) {
    case MO_OPEN:
        Open();
        return 0;
    case MO_CLOSE:
        Close();
        // The object is gone after this, so the return value is a constant and no member may be
        // touched.
        delete this;
        return 1;
    case MO_SET_SAMPLE_RATE:
        SetSampleRate(opt);
        return 0;
    case MO_SET_BLOCK_SIZE:
        SetBlockSize(value);
        return 0;
    case MO_GET_PIN_PROPERTIES: {
        auto* properties = static_cast<VXPinProperties*>(ptr);
        const bool exists = GetPinProperties(index, properties);
        VX_ASSERT(properties == nullptr || PatchStoreAllowed(*properties), kPatchStoreCondition,
                  "VXModule_base", 80);
        return exists ? 1 : 0;
    }
    case MO_ADD_EVENT_RETIRED:
        VX_ASSERT(false, "false", "VXModule_base", 99);
        return 0;
    case MO_EVENTS_EMPTY_RETIRED:
        VX_ASSERT(false, "false", "VXModule_base", 119);
        return 0;
    case MO_RESUME:
        Resume();
#if VX_SDK_REVISION >= 2230
        if (index > 0) ResumeIndexed(index);
#endif
        return 0;
    case MO_GUI_MESSAGE:
        OnGuiMessage(value, index, ptr);
        return 0;
    case MO_GET_PROCESS_POINTER:
        g_process_pointer_info.version = 1;
        g_process_pointer_info.pointer_size = sizeof(m_process);
        // This is the address of the member itself, not a copy, so it still leads to the current
        // function after a later SetProcessFunction. It is good only while the module lives.
        g_process_pointer_info.pointer = &m_process;
        g_process_pointer_info.abi = VX_ABI_TWO_WORD;
        return static_cast<int32_t>(reinterpret_cast<intptr_t>(&g_process_pointer_info));
    default:
        return 0;
    }
}

void VXModule_base::Open() { BuildPins(); }

void VXModule_base::BuildPins() {
    const int32_t n = CallHost(HM_PIN_COUNT);
    // A count of zero or less keeps the pins already there. Otherwise the old array is replaced,
    // and pointers obtained earlier from GetPin become invalid.
    if (n > 0) {
        delete[] m_pins;
        m_pins = new VXPin[n];
        m_pin_count = n;
    }

    VXPinProperties properties;
    int32_t i = 0;  // next free pin
    int32_t j = 0;  // declaration index
    for (;;) {
        if (!QueryPinProperties(j, &properties) || i >= n) break;
        // Pin numbers and declaration numbers drift apart here: if the second of three
        // declarations is panel-only, the third becomes pin 1.
        if (HasAudioSidePin(properties)) {
            m_pins[i].Init(this, i, properties.datatype, properties.variable);
            ++i;
        }
        ++j;
    }

    // Pins the host reports beyond the declarations repeat the last declared
    // pin's data type when that pin is flagged to repeat.
    QueryPinProperties(j - 1, &properties);
    // With two declarations, the last one repeating, and a host count of 4, pins 2 and 3 are set
    // up here. They get a null variable, since the declaration names only one.
    if (HasAudioSidePin(properties) && (properties.flags & IO_REPEATING) != 0) {
        for (; i < n; ++i) m_pins[i].Init(this, i, properties.datatype, nullptr);
    }
}

void VXModule_base::Close() {}
void VXModule_base::ReservedHook(int32_t, int32_t) {}
void VXModule_base::SetSampleRate(float rate) { m_sample_rate = rate; }
void VXModule_base::SetBlockSize(int32_t size) { m_block_size = size; }
float VXModule_base::SampleRate() { return m_sample_rate; }
int32_t VXModule_base::BlockSize() { return m_block_size; }
bool VXModule_base::GetPinProperties(int32_t, VXPinProperties*) { return false; }
bool VXModule_base::QueryB(void*) { return false; }
bool VXModule_base::QueryA(void*) { return false; }
void VXModule_base::Resume() {}
#if VX_SDK_REVISION >= 2230
void VXModule_base::ResumeIndexed(int32_t) {}
#endif
void VXModule_base::OnMidiMessage(uint32_t, int32_t, int16_t) {}
void VXModule_base::OnGuiMessage(int32_t, int32_t, void*) {}

int32_t VXModule_base::CallHost(int32_t opcode, int32_t index, int32_t value, void* ptr,
                                float opt) {
    // Without a host the answer is 0, so BuildPins sees no pins and SampleClock reads 0.
    if (vxaudioMaster == nullptr) return 0;
    return vxaudioMaster(&m_record, opcode, index, value, ptr, opt);
}

uint32_t VXModule_base::SampleClock() { return static_cast<uint32_t>(CallHost(HM_SAMPLE_CLOCK)); }

VXPin* VXModule_base::GetPin(int32_t index) {
    if (!VX_GUARD(m_pins != 0, "m_pins != 0", "VXModule_base", 150)) return nullptr;
    if (index < 0 || index >= m_pin_count) return nullptr;
    return &m_pins[index];
}

bool VXModule_base::QueryPinProperties(int32_t index, VXPinProperties* properties) {
    // Cleared first because a module may fill only some fields, and the caller reuses one record
    // for successive declarations.
    std::memset(properties, 0, sizeof *properties);
    return GetPinProperties(index, properties);
}

void VXModule_base::AddEvent(uint32_t time_stamp, int32_t type, int32_t data1, int32_t data2,
                             intptr_t ptr) {
    if (vxaudioMaster == nullptr) return;
    VX_ASSERT(time_stamp >= SampleClock(), "p_time_stamp >= SampleClock()", "VXModule_base", 340);
    // The event is a local, so its address is valid only during the host call.
    VxEvent e{time_stamp, type, data1, data2, ptr, nullptr};
    CallHost(HM_ADD_EVENT, 0, 0, &e);
}

// Only the function word fits in the event, and HandleEvent restores the adjustment as zero, so f
// must be a member that needs no this-adjustment.
void VXModule_base::QueueDeferredCall(uint32_t time_stamp, DeferredFunction f) {
    AddEvent(time_stamp, ET_MEMBER_CALL, 0, 0, static_cast<intptr_t>(WordsOf(f).function));
}

void VXModule_base::SetProcessFunction(ProcessFunction f) {
    const MemberWords now = WordsOf(m_process);
    const MemberWords next = WordsOf(f);
    // Two null member pointers are equal whatever their adjustments. An unchanged function returns
    // early, sparing the host a needless notice.
    if (next.function == now.function &&
        (next.adjustment == now.adjustment || next.function == 0)) {
        return;
    }
    // Both forms are updated before the host is told, so a host that reads them during the
    // callback finds the new function.
    m_process = f;
    m_record.process = reinterpret_cast<VXProcessEntry>(CodeAddress(f));
    CallHost(HM_PROCESS_CHANGED);
}

void VXModule_base::DefaultProcess(int32_t, int32_t) {}

void* VXModule_base::CodeAddress(ProcessFunction f) const {
    const MemberWords w = WordsOf(f);
    // An even word is the code address itself. An odd one is a table offset plus one: 9 means the
    // entry 8 bytes into the table.
    if ((w.function & 1) == 0) return reinterpret_cast<void*>(w.function);
    // A virtual function: look its entry up in this object's own table.
    const char* object = reinterpret_cast<const char*>(this) + w.adjustment;
    const char* table = *reinterpret_cast<const char* const*>(object);
    return *reinterpret_cast<void* const*>(table + (w.function - 1));
}

int32_t VXModule_base::DispatchEntry(VXModuleRecord* record, int32_t opcode, int32_t index,
                                     int32_t value, void* ptr, float opt) {
    return static_cast<VXModule_base*>(record->object)->Dispatch(opcode, index, value, ptr, opt);
}

void VXModule_base::EventEntry(void* object, VxEvent* e) {
    static_cast<VXModule_base*>(object)->HandleEvent(e);
}
