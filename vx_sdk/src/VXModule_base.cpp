/*
 * Runs an older-interface module between its host and its own process function. The host enters
 * through the two static entries, which find the object through the record; Dispatch turns opcodes
 * into virtual calls, and LO_ADD_EVENT fills a list sorted by time stamp. ProcessBlock consumes
 * that list, alternating stretches of audio with due events, and m_sample_clock ties the two
 * together. Open has to run before pin events have an effect, since it builds the pin array.
 */
#include "vx_sdk/VXModule_base.h"

#include <cstring>
#include <new>

#include "vx_sdk2/vx_assert.h"

namespace legacy {

namespace {

// What an ET_LEGACY_MEMBER_CALL event calls; the event's ptr holds it.
struct CallBinding {
    VXModule_base* object;
    VXModule_base::DeferredFunction function;
};

// Clock comparisons on the 32-bit sample clock, correct across its wrap:
// a is before b when the signed distance from b to a is negative.
bool Before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

// A binding that HandleEvent has already run and deleted leaves ptr at 0, so the delete here does
// nothing for it. Events dropped unhandled still release theirs.
void FreeEvent(VxEvent* e) {
    if (e->type == ET_LEGACY_MEMBER_CALL) delete reinterpret_cast<CallBinding*>(e->ptr);
    delete e;
}

}  // namespace

// The record lives inside the object, so its address is valid just as long as the module is. The
// host callback is only stored here; the clock and pin count are asked for later, in Open.
VXModule_base::VXModule_base(VXHostCallback host)
    : vxaudioMaster(host),
      m_sample_rate(44100.0f),
      m_block_size(1024),
      m_pins(nullptr),
      m_sample_clock(0),
      m_process(&VXModule_base::DefaultProcess),
      m_events(nullptr) {
    std::memset(&m_record, 0, sizeof m_record);
    m_record.tag = VX_TAG_LEGACY;
    m_record.dispatcher = &VXModule_base::DispatchEntry;
    m_record.object = this;
    m_record.version = 1;
    m_record.process = &VXModule_base::ProcessEntry;
}

// Events still queued are freed without being handled, so their deferred calls do not run.
VXModule_base::~VXModule_base() {
    delete[] m_pins;
    while (m_events != nullptr) {
        VxEvent* next = m_events->next;
        FreeEvent(m_events);
        m_events = next;
    }
}

void VXModule_base::OnPinStatusChange(VXPin*) {}
void VXModule_base::Close() {}
void VXModule_base::ReservedHook(int32_t, int32_t) {}
void VXModule_base::SetSampleRate(float rate) { m_sample_rate = rate; }
void VXModule_base::SetBlockSize(int32_t size) { m_block_size = size; }
float VXModule_base::SampleRate() { return m_sample_rate; }
int32_t VXModule_base::BlockSize() { return m_block_size; }
bool VXModule_base::GetModuleProperties(VXModuleProperties*) { return false; }
// Open reads false for index 0 as a module that declares no pins.
bool VXModule_base::GetPinProperties(int32_t, VXPinProperties*) { return false; }
bool VXModule_base::QueryB(void*) { return false; }
bool VXModule_base::QueryA(void*) { return false; }
void VXModule_base::OnMidiMessage(uint32_t, int32_t, int16_t) {}
void VXModule_base::DefaultProcess(int32_t, int32_t) {}

int32_t VXModule_base::CallHost(int32_t opcode, int32_t index, int32_t value, void* ptr,
                                float opt) {
    // Without a host every question is answered 0: Open then starts the clock at 0 and creates
    // just the declared pins.
    if (vxaudioMaster == nullptr) return 0;
    return vxaudioMaster(&m_record, opcode, index, value, ptr, opt);
}

VXPin* VXModule_base::GetPin(int32_t index) {
    if (!VX_GUARD(m_pins != nullptr, "m_pins != 0", "VXModule_base", 128)) return nullptr;
    if (index < 0 || index >= m_pin_count) return nullptr;
    return &m_pins[index];
}

void VXModule_base::Open() {
    m_sample_clock = static_cast<uint32_t>(CallHost(LH_SAMPLE_CLOCK));
    // The record is cleared before every question, so that nothing of an
    // earlier answer is taken for this one.
    VXPinProperties properties;
    // The module is asked for index 0, 1, 2 and so on until it answers false, so declared indices
    // must have no gaps.
    int32_t declared = 0;
    for (;;) {
        std::memset(&properties, 0, sizeof properties);
        if (!GetPinProperties(declared, &properties)) break;
        ++declared;
    }
    int32_t count = CallHost(LH_PIN_COUNT);
    // The host may ask for more pins than the module declares, never fewer. With 3 declared and a
    // host count of 5, pins 3 and 4 are copies of pin 2.
    if (count < declared) count = declared;
    if (count <= 0) return;
    // A second open replaces the pins of the first.
    delete[] m_pins;
    // Zeroed before the allocation, so that a failed one leaves a count that matches the null
    // array.
    m_pin_count = 0;
    m_pins = new (std::nothrow) VXPin[count];
    if (m_pins == nullptr) return;
    m_pin_count = count;
    for (int32_t i = 0; i < declared; ++i) {
        std::memset(&properties, 0, sizeof properties);
        GetPinProperties(i, &properties);
        m_pins[i].Init(this, i, properties.datatype, properties.variable);
    }
    // Pins past the declared ones repeat the last declared pin: its data
    // type and its variable.
    std::memset(&properties, 0, sizeof properties);
    // With nothing declared the record stays cleared, and the host's pins get data type 0 and no
    // variable.
    if (declared > 0) GetPinProperties(declared - 1, &properties);
    for (int32_t i = declared; i < count; ++i)
        m_pins[i].Init(this, i, properties.datatype, properties.variable);
}

void VXModule_base::AddEvent(const VxEvent& event) {
    VX_ASSERT(!Before(event.time_stamp, SampleClock()), "p_event->time_stamp >= SampleClock()",
              "VXModule_base", 280);
    // The queue owns this copy until FreeEvent; the caller keeps its own event.
    VxEvent* copy = new (std::nothrow) VxEvent(event);
    if (copy == nullptr) return;  // dropped
    copy->next = nullptr;
    // After every queued event that is not later: equal stamps keep their
    // order of arrival.
    VxEvent** link = &m_events;
    // Walking the links rather than the events lets an insertion at the head work like any other.
    // With 10, 20, 30 queued, a new 20 passes the first two and lands before 30.
    while (*link != nullptr && !Before(copy->time_stamp, (*link)->time_stamp))
        link = &(*link)->next;
    copy->next = *link;
    *link = copy;
}

// The binding belongs to the queued event: HandleEvent deletes it after the call, or FreeEvent if
// the call never happens.
void VXModule_base::QueueDeferredCall(uint32_t time_stamp, DeferredFunction f) {
    CallBinding* binding = new (std::nothrow) CallBinding{this, f};
    if (binding == nullptr) return;
    VxEvent e{};
    e.time_stamp = time_stamp;
    e.type = ET_LEGACY_MEMBER_CALL;
    e.ptr = reinterpret_cast<intptr_t>(binding);
    AddEvent(e);
}

// The event is unlinked before it is handled, so a handler can queue further events, even for the
// current clock, without disturbing the one in hand.
void VXModule_base::HandleFirstEvent() {
    VxEvent* e = m_events;
    m_events = e->next;
    HandleEvent(e);
    FreeEvent(e);
}

void VXModule_base::ProcessBlock(int32_t buffer_offset, int32_t sampleFrames) {
    // A call with no frames (or a negative count) returns at once, in every
    // build: it neither handles queued events nor moves the clock. A host
    // may make such a call, and a plug-in must not stop its host for it.
    if (sampleFrames <= 0) return;
    uint32_t clock = m_sample_clock;
    // Unsigned arithmetic, so the end may wrap past zero; Before still orders it correctly against
    // the stamps.
    const uint32_t end = clock + static_cast<uint32_t>(sampleFrames);
    int32_t remaining = sampleFrames;
    while (m_events != nullptr) {
        const uint32_t t = m_events->time_stamp;
        VX_ASSERT(!Before(t, clock), "next_event->time_stamp >= current_sample_clock",
                  "VXModule_base", 202);
        // A late event is due now: its stretch is empty, never negative.
        int32_t stretch = 0;
        // At clock 1000 with 64 frames, an event at 1010 gives a stretch of 10, leaving 54 frames
        // after it. One at 1064 is not before the end, so the stretch takes all 64 and the event
        // stays queued.
        if (Before(clock, t)) stretch = Before(t, end) ? static_cast<int32_t>(t - clock) : remaining;
        if (stretch > 0) {
            RunStretch(buffer_offset, stretch);
            clock += static_cast<uint32_t>(stretch);
            // Moved only after the stretch has run: the process function sees the clock of its
            // first sample, and the event handled next sees a clock equal to its own stamp.
            m_sample_clock = clock;
            remaining -= stretch;
            if (remaining == 0) return;  // the event waits for the next block
            buffer_offset += stretch;
        }
        // The loop reads the queue's head again afterwards, so events sharing a stamp are handled
        // back to back, and those a handler adds for this block are still met.
        HandleFirstEvent();
    }
    if (!VX_GUARD(remaining > 0, "sampleFrames > 0", "VXModule_base", 192)) return;
    // No event is left, so the rest of the block runs in one piece. The loop returns when the
    // frames run out, so some remain here.
    RunStretch(buffer_offset, remaining);
    m_sample_clock = end;
}

void VXModule_base::HandleEvent(VxEvent* e) {
    VX_ASSERT(e->time_stamp == SampleClock(), "e->time_stamp == SampleClock()", "VXModule_base",
              235);
    switch (e->type) {
    case ET_PIN_UPDATE:
        // For a pin update ptr carries a pin index, not an address. An index outside the array, or
        // an update before Open has made one, is ignored.
        if (VXPin* pin = (m_pins != nullptr && e->ptr >= 0 && e->ptr < m_pin_count)
                             ? &m_pins[e->ptr]
                             : nullptr)
            pin->OnStatusUpdate(e->data1, e->data2);
        break;
    case ET_MIDI:
        OnMidiMessage(e->time_stamp, e->data1, static_cast<int16_t>(e->data2));
        break;
    case ET_LEGACY_MEMBER_CALL:
        if (CallBinding* binding = reinterpret_cast<CallBinding*>(e->ptr)) {
            (binding->object->*binding->function)();
            delete binding;
            // Cleared so that FreeEvent, which runs right after this, does not delete the binding
            // a second time.
            e->ptr = 0;
        }
        break;
    default: break;
    }
}

// Takes the host's clock afresh and raises overdue stamps to it. At clock 500, stamps 480, 490 and
// 510 become 500, 500 and 510, so the list stays sorted and nothing is lost.
void VXModule_base::Resume() {
    m_sample_clock = static_cast<uint32_t>(CallHost(LH_SAMPLE_CLOCK));
    for (VxEvent* e = m_events; e != nullptr; e = e->next)
        if (Before(e->time_stamp, m_sample_clock)) e->time_stamp = m_sample_clock;
}

int32_t VXModule_base::Dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr,
                                float opt) {
    switch (opcode) {
    case LO_OPEN: Open(); return 0;
    case LO_CLOSE: Close(); return 1;
    case LO_SET_SAMPLE_RATE: SetSampleRate(opt); return 0;
    case LO_SET_BLOCK_SIZE: SetBlockSize(value); return 0;
    case LO_QUERY_A: return QueryA(ptr) ? 1 : 0;
    case LO_QUERY_B: return QueryB(ptr) ? 1 : 0;
    case LO_GET_PIN_PROPERTIES:
        return GetPinProperties(index, static_cast<VXPinProperties*>(ptr)) ? 1 : 0;
    case LO_ADD_EVENT:
        if (const VxEvent* e = static_cast<const VxEvent*>(ptr)) {
            // Copied field by field, so the host's own link pointer never enters this queue.
            VxEvent copy{};
            copy.time_stamp = e->time_stamp;
            copy.type = e->type;
            copy.data1 = e->data1;
            copy.data2 = e->data2;
            copy.ptr = e->ptr;
            AddEvent(copy);
        }
        return 0;
    case LO_RESUME: Resume(); return 0;
    case LO_GET_MODULE_PROPERTIES:
        return GetModuleProperties(static_cast<VXModuleProperties*>(ptr)) ? 1 : 0;
    case LO_EVENTS_EMPTY: return m_events == nullptr ? 1 : 0;
    default: return 0;
    }
}

int32_t VXModule_base::DispatchEntry(VXLegacyModuleRecord* record, int32_t opcode, int32_t index,
                                     int32_t value, void* ptr, float opt) {
    VXModule_base* object = static_cast<VXModule_base*>(record->object);
    const int32_t result = object->Dispatch(opcode, index, value, ptr, opt);
    // Deleting waits until Dispatch has returned, since Close runs on the object. The record goes
    // with it, so the host must not use the record after LO_CLOSE.
    if (opcode == LO_CLOSE) {
        delete object;
        return 1;
    }
    return result;
}

void VXModule_base::ProcessEntry(VXLegacyModuleRecord* record, int32_t buffer_offset,
                                 int32_t sampleFrames) {
    static_cast<VXModule_base*>(record->object)->ProcessBlock(buffer_offset, sampleFrames);
}

}  // namespace legacy
