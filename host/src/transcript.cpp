/*
 * Keeps the entries in the order they were added and answers filtered queries by walking the whole
 * list, so results come out in that order and as copies.
 */
#include "vx_host/transcript.h"

namespace vxhost {

// Returns the position of the new entry: 0 for the first.
size_t Transcript::Add(TranscriptEntry entry) {
    m_entries.push_back(std::move(entry));
    return m_entries.size() - 1;
}

std::vector<TranscriptEntry> Transcript::Select(EntryKind kind, int32_t instance,
                                                int32_t opcode) const {
    std::vector<TranscriptEntry> out;
    for (const TranscriptEntry& e : m_entries) {
        if (e.kind != kind) continue;
        // A negative instance or opcode matches every entry.
        if (instance >= 0 && e.instance != instance) continue;
        if (opcode >= 0 && e.opcode != opcode) continue;
        out.push_back(e);
    }
    return out;
}

std::vector<std::vector<uint8_t>> Transcript::GuiMessages(int32_t instance, int32_t id) const {
    std::vector<std::vector<uint8_t>> out;
    for (const TranscriptEntry& e : m_entries) {
        if (e.kind != EntryKind::Request || e.opcode != HM_SEND_TO_GUI) continue;
        if (instance >= 0 && e.instance != instance) continue;
        // Here 0, not a negative number, stands for every id.
        if (id != 0 && e.value != id) continue;
        out.push_back(e.payload);
    }
    return out;
}

}  // namespace vxhost
