// What happened between the host and its modules, in order. Audio side:
// every host request a module made (HM_ opcodes), every dispatcher call the
// host made (MO_ opcodes), every event the host delivered and every process
// call. Panel side: every host request a panel made (HG_ opcodes) and every
// panel dispatcher call the host made (GO_ opcodes). Tests read it to assert
// call orders and to read the fixtures' reports (payloads of HM_SEND_TO_GUI
// and GO_DSP_MESSAGE, and the texts of HG_ requests, are copied).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vx_host/opcode_names.h"
#include "vx_sdk2/vx_records.h"

namespace vxhost {

enum class EntryKind {
    Request,   // a module called the host (opcode = HM_ code)
    Dispatch,  // the host called the module's dispatcher (opcode = MO_ code)
    Event,     // the host delivered an event (event = the record as delivered)
    Process,   // the host called the process entry (offset, frames)
    PanelRequest,   // a panel side called the host (opcode = HG_ code)
    PanelDispatch,  // the host called a panel dispatcher (opcode = GO_ code)
};

struct TranscriptEntry {
    EntryKind kind = EntryKind::Request;
    int32_t instance = -1;  // Instance::Id()
    int32_t opcode = 0;
    int32_t index = 0;
    int32_t value = 0;
    intptr_t ptr = 0;
    float opt = 0.0f;
    int32_t result = 0;
    // The instance's sample clock when the entry was made (what
    // HM_SAMPLE_CLOCK answered then); for Process the clock of the first
    // sample of the stretch.
    uint32_t clock = 0;
    int32_t offset = 0;  // Process
    int32_t frames = 0;  // Process
    // Event: the event as delivered. Request HM_ADD_EVENT: the copy the host
    // took of the module's event.
    VxEvent event{};
    // Request HM_SEND_TO_GUI and PanelDispatch GO_DSP_MESSAGE: a copy of
    // the payload bytes. PanelRequest HG_SET_TEXT, HG_SET_LIST_TEXT and
    // HG_ADD_PIN: a copy of the text (without its terminating zero).
    std::vector<uint8_t> payload;
    // Request HM_PROCESS_CHANGED: the record's process entry as the host saw
    // it when the notice arrived. Process: the entry the host called.
    void* process_entry = nullptr;

    // A call across the boundary in either direction (requests, dispatcher calls).
    static TranscriptEntry Call(EntryKind kind, int32_t instance, uint32_t clock, int32_t opcode,
                                int32_t index, int32_t value, void* ptr, float opt) {
        TranscriptEntry e;
        e.kind = kind;
        e.instance = instance;
        e.clock = clock;
        e.opcode = opcode;
        e.index = index;
        e.value = value;
        e.ptr = reinterpret_cast<intptr_t>(ptr);
        e.opt = opt;
        return e;
    }
    // A call of a process entry for one stretch.
    static TranscriptEntry ProcessCall(int32_t instance, uint32_t clock, int32_t offset,
                                       int32_t frames, void* entry) {
        TranscriptEntry e;
        e.kind = EntryKind::Process;
        e.instance = instance;
        e.clock = clock;
        e.offset = offset;
        e.frames = frames;
        e.process_entry = entry;
        return e;
    }
    // An event handed to the event entry, with the clock HM_SAMPLE_CLOCK
    // answered meanwhile.
    static TranscriptEntry EventCall(int32_t instance, uint32_t clock, const VxEvent& event) {
        TranscriptEntry e;
        e.kind = EntryKind::Event;
        e.instance = instance;
        e.clock = clock;
        e.event = event;
        return e;
    }
};

class Transcript {
public:
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool Enabled() const { return m_enabled; }

    // Appends an entry and returns its position (entries are never moved
    // out of order; the position stays valid until Clear).
    size_t Add(TranscriptEntry entry);

    // One call across the boundary: records call (when enabled), then runs
    // it (run(details) returns the call's result) and completes the entry
    // with the result and what run put in details (the copy of an event, a
    // payload, a process entry). details is null when nothing is recorded.
    // The entry is placed before run, so that what happens during the call
    // follows it.
    template <class Run>
    int32_t Record(const TranscriptEntry& call, Run&& run) {
        if (!m_enabled) return run(static_cast<TranscriptEntry*>(nullptr));
        const size_t position = Add(call);
        TranscriptEntry details;  // entries may move while the call runs
        const int32_t result = run(&details);
        TranscriptEntry& entry = m_entries[position];
        entry.result = result;
        entry.event = details.event;
        entry.process_entry = details.process_entry;
        if (!details.payload.empty()) entry.payload = std::move(details.payload);
        return result;
    }

    const std::vector<TranscriptEntry>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }

    // Filters; instance -1 and opcode -1 match everything.
    std::vector<TranscriptEntry> Select(EntryKind kind, int32_t instance = -1,
                                        int32_t opcode = -1) const;
    std::vector<TranscriptEntry> Requests(int32_t instance = -1, int32_t opcode = -1) const {
        return Select(EntryKind::Request, instance, opcode);
    }
    std::vector<TranscriptEntry> PanelRequests(int32_t instance = -1,
                                               int32_t opcode = -1) const {
        return Select(EntryKind::PanelRequest, instance, opcode);
    }
    // Payloads of HM_SEND_TO_GUI with this message identifier (0: any), in order.
    std::vector<std::vector<uint8_t>> GuiMessages(int32_t instance, int32_t id = 0) const;

private:
    bool m_enabled = true;
    std::vector<TranscriptEntry> m_entries;
};

}  // namespace vxhost
