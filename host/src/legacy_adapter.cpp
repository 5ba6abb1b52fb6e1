#include "legacy_adapter.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace vxhost {

namespace {

// The host answers a module's requests only through its record: the older
// interface calls back with its own record, which names the adapter here.
class LegacyAdapter;
std::mutex g_mutex;
std::unordered_map<const void*, LegacyAdapter*>& Adapters() {
    static std::unordered_map<const void*, LegacyAdapter*> adapters;
    return adapters;
}

bool IsLegacyRecord(const VXLegacyModuleRecord* record) {
    return record != nullptr && record->tag == VX_TAG_LEGACY && record->dispatcher != nullptr &&
           record->process != nullptr;
}

int32_t CallLegacy(VXLegacyModuleRecord* record, int32_t opcode, int32_t index = 0,
                   int32_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

// Answers nothing: the host of a module created only to read its identity.
int32_t SilentHost(void*, int32_t, int32_t, int32_t, void*, float) { return 0; }

class LegacyAdapter {
public:
    LegacyAdapter(VXLegacyModuleRecord* legacy, VXHostCallback host, int32_t host_data)
        : m_legacy(legacy), m_host(host) {
        std::memset(&m_record, 0, sizeof m_record);
        m_record.tag = VX_TAG_MODULE;
        m_record.version = 1;
        m_record.host_data = host_data;
        m_record.object = this;
        m_record.dispatcher = &LegacyAdapter::DispatchEntry;
        m_record.process = &LegacyAdapter::ProcessEntry;
        m_record.event_handler = &LegacyAdapter::EventEntry;
        std::lock_guard<std::mutex> lock(g_mutex);
        Adapters()[m_legacy] = this;
    }
    ~LegacyAdapter() {
        std::lock_guard<std::mutex> lock(g_mutex);
        Adapters().erase(m_legacy);
    }

    VXModuleRecord* Record() { return &m_record; }

    // The module's requests. The LH_ codes the module sends have the same
    // numbers and arguments as the HM_ codes they stand for; a text pin's
    // value needs no answer.
    static int32_t HostEntry(void* record, int32_t opcode, int32_t index, int32_t value,
                             void* ptr, float opt) {
        LegacyAdapter* adapter = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            auto it = Adapters().find(record);
            if (it != Adapters().end()) adapter = it->second;
        }
        if (adapter == nullptr) return 0;
        switch (opcode) {
        case LH_PIN_STATUS:
        case LH_PIN_QUERY:
        case LH_SAMPLE_CLOCK:
        case LH_SEND_MIDI:
        case LH_BUFFER_BASE:
        case LH_SLEEP:
        case LH_PIN_COUNT:
            return adapter->m_host(&adapter->m_record, opcode, index, value, ptr, opt);
        default: return 0;
        }
    }

private:
    // Where a pin's value lives, as the module declared it.
    struct PinSlot {
        int32_t datatype = DT_FSAMPLE;
        void* variable = nullptr;
    };

    static LegacyAdapter* Of(void* object) { return static_cast<LegacyAdapter*>(object); }

    static int32_t DispatchEntry(VXModuleRecord* record, int32_t opcode, int32_t index,
                                 int32_t value, void* ptr, float opt) {
        LegacyAdapter* self = Of(record->object);
        VXLegacyModuleRecord* legacy = self->m_legacy;
        switch (opcode) {
        case MO_OPEN: {
            const int32_t result = CallLegacy(legacy, LO_OPEN);
            self->m_next_clock = self->HostClock();
            return result;
        }
        case MO_CLOSE: {
            const int32_t result = CallLegacy(legacy, LO_CLOSE);
            delete self;
            return result;
        }
        case MO_SET_SAMPLE_RATE: return CallLegacy(legacy, LO_SET_SAMPLE_RATE, 0, 0, nullptr, opt);
        case MO_SET_BLOCK_SIZE: return CallLegacy(legacy, LO_SET_BLOCK_SIZE, 0, value);
        case MO_GET_PIN_PROPERTIES: {
            const int32_t result = CallLegacy(legacy, LO_GET_PIN_PROPERTIES, index, 0, ptr);
            if (result != 0 && ptr != nullptr && index >= 0) self->Remember(index, ptr);
            return result;
        }
        case MO_RESUME: return CallLegacy(legacy, LO_RESUME);
        default: return 0;
        }
    }

    static void ProcessEntry(void* object, int32_t buffer_offset, int32_t sampleFrames) {
        LegacyAdapter* self = Of(object);
        const uint32_t now = self->Synchronise();
        self->m_legacy->process(self->m_legacy, buffer_offset, sampleFrames);
        if (sampleFrames > 0) self->m_next_clock = now + static_cast<uint32_t>(sampleFrames);
    }

    // A delivered event goes to the module's queue, due now; a pin event
    // carries the value the host has written into the pin's variable.
    static void EventEntry(void* object, VxEvent* e) {
        LegacyAdapter* self = Of(object);
        VxEvent copy{};
        copy.time_stamp = e->time_stamp;
        copy.type = e->type;
        copy.data1 = e->data1;
        copy.data2 = e->data2;
        copy.ptr = e->ptr;
        if (e->type == ET_PIN_UPDATE) copy.data2 = self->ValueOf(static_cast<int32_t>(e->ptr));
        self->Synchronise();
        CallLegacy(self->m_legacy, LO_ADD_EVENT, 0, 0, &copy);
    }

    uint32_t HostClock() {
        return static_cast<uint32_t>(m_host(&m_record, HM_SAMPLE_CLOCK, 0, 0, nullptr, 0.0f));
    }

    // The module keeps its own clock and advances it by the frames it
    // processes; after a pause (it slept, so the host skipped it) that clock
    // is behind the host's. LO_RESUME then brings it to the host's clock, as
    // the older interface does after a pause.
    uint32_t Synchronise() {
        const uint32_t now = HostClock();
        if (now != m_next_clock) {
            CallLegacy(m_legacy, LO_RESUME);
            m_next_clock = now;
        }
        return now;
    }

    void Remember(int32_t index, const void* ptr) {
        VXPinProperties properties;
        std::memcpy(&properties, ptr, sizeof properties);
        if (static_cast<size_t>(index) >= m_pins.size()) m_pins.resize(size_t(index) + 1);
        m_pins[size_t(index)] = PinSlot{properties.datatype, properties.variable};
    }

    // The pin's value as the older interface's pin events carry it: the
    // item value, 0 or 1, the float's bits, the integer, or the text's
    // address. Pins past the declared ones share the last declared pin's
    // variable.
    int32_t ValueOf(int32_t pin) const {
        if (pin < 0 || m_pins.empty()) return 0;
        const PinSlot& slot = m_pins[std::min(size_t(pin), m_pins.size() - 1)];
        if (slot.variable == nullptr) return 0;
        switch (slot.datatype) {
        case DT_CHOICE: {
            int16_t v;
            std::memcpy(&v, slot.variable, sizeof v);
            return v;
        }
        case DT_BOOLEAN: return *static_cast<const uint8_t*>(slot.variable) != 0 ? 1 : 0;
        case DT_FLOAT32:
        case DT_INT32:
        case DT_STRING: {
            int32_t v;
            std::memcpy(&v, slot.variable, sizeof v);
            return v;
        }
        default: return 0;
        }
    }

    VXModuleRecord m_record;
    VXLegacyModuleRecord* m_legacy;
    VXHostCallback m_host;
    std::vector<PinSlot> m_pins;  // by declaration index
    uint32_t m_next_clock = 0;    // the clock the module expects next
};

}  // namespace

bool ReadLegacyIdentity(VXLegacyMainFn main, LegacyIdentity& identity, std::string& why) {
    VXLegacyModuleRecord* record = main(&SilentHost);
    if (!IsLegacyRecord(record)) {
        why = "main gave no module record of the older interface";
        return false;
    }
    VXModuleProperties properties;
    std::memset(&properties, 0, sizeof properties);
    const bool known = CallLegacy(record, LO_GET_MODULE_PROPERTIES, 0, 0, &properties) != 0;
    // Texts are read bounded: the module's own strings, copied before it goes.
    auto text = [](const char* p) {
        if (p == nullptr) return std::string();
        return std::string(p, strnlen(p, 65536));
    };
    identity.name = text(properties.name);
    identity.id = text(properties.id);
    identity.about = text(properties.about);
    CallLegacy(record, LO_CLOSE);
    if (!known) why = "LO_GET_MODULE_PROPERTIES answered false";
    return known;
}

VXModuleRecord* MakeLegacyModule(VXLegacyMainFn main, VXHostCallback host, int32_t host_data) {
    VXLegacyModuleRecord* record = main(&LegacyAdapter::HostEntry);
    if (!IsLegacyRecord(record)) return nullptr;
    LegacyAdapter* adapter = new (std::nothrow) LegacyAdapter(record, host, host_data);
    if (adapter == nullptr) {
        CallLegacy(record, LO_CLOSE);
        return nullptr;
    }
    return adapter->Record();
}

}  // namespace vxhost
