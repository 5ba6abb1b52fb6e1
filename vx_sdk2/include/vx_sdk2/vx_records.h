// The C-level boundary between a module library and its host: the two
// records a module hands over, the records it fills, the event record, the
// function shapes and every numeric code exchanged in either direction.
// Everything here is 32-bit words; the static_asserts pin the layout down.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct VXModuleRecord;
struct VXGuiRecord;
struct VxEvent;

// Host callback: (caller's record, opcode, index, value, ptr, opt).
typedef int32_t (*VXHostCallback)(void* record, int32_t opcode, int32_t index, int32_t value,
                                  void* ptr, float opt);
// Dispatcher entries of the two records: (record, opcode, index, value, ptr, opt).
typedef int32_t (*VXDispatchEntry)(VXModuleRecord* record, int32_t opcode, int32_t index,
                                   int32_t value, void* ptr, float opt);
typedef int32_t (*VXGuiDispatchEntry)(VXGuiRecord* record, int32_t opcode, int32_t index,
                                      int32_t value, void* ptr, float opt);
// Process and event entries take the owning object, not the record.
typedef void (*VXProcessEntry)(void* object, int32_t buffer_offset, int32_t sampleFrames);
typedef void (*VXEventEntry)(void* object, VxEvent* event);

// Audio-side record, handed to the host by makeModule with type 1.
struct VXModuleRecord {
    uint32_t tag;  // 'VXPL'
    int32_t version;  // 1
    int32_t host_data;
    void* object;
    int32_t reserved;
    VXDispatchEntry dispatcher;
    VXProcessEntry process;
    VXEventEntry event_handler;
    int32_t spare[4];
};

// Panel-side record, handed to the host by makeModule with type 2.
struct VXGuiRecord {
    uint32_t tag;  // 'VXPM'
    int32_t version;  // 1
    VXGuiDispatchEntry dispatcher;
    int32_t host_data;
    void* object;
    int32_t reserved[5];
};

// Filled by getModuleProperties; the module writes only what it uses.
struct VXModuleProperties {
    const char* name;
    const char* id;
    const char* about;
    int32_t extra_flags;
    int32_t flags;
    int32_t sdk_version;
};

// Filled by a module for one declared pin.
struct VXPinProperties {
    void* variable;
    int32_t direction;
    int32_t datatype;
    const char* name;
    const char* default_value;
    const char* extra;
    int32_t flags;
    int32_t spare;
};

struct VxEvent {
    uint32_t time_stamp;
    int32_t type;
    int32_t data1;
    int32_t data2;
    intptr_t ptr;  // pin index, member-function word, or an address
    VxEvent* next;
};

// Filled and returned by MO_GET_PROCESS_POINTER; one record per library.
struct VXProcessPointerInfo {
    int32_t version;
    int32_t pointer_size;
    void* pointer;
    int32_t abi;
};

typedef int32_t (*VXGetModulePropertiesFn)(int32_t index, VXModuleProperties* properties);
typedef void* (*VXMakeModuleFn)(int32_t index, int32_t type, VXHostCallback host,
                                int32_t host_data);

}  // extern "C"

constexpr uint32_t VX_FOURCC(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
           (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}
constexpr uint32_t VX_TAG_MODULE = VX_FOURCC('V', 'X', 'P', 'L');
constexpr uint32_t VX_TAG_GUI = VX_FOURCC('V', 'X', 'P', 'M');

// makeModule types.
enum : int32_t { VX_TYPE_AUDIO = 1, VX_TYPE_GUI = 2 };

// Module dispatcher opcodes.
enum : int32_t {
    MO_OPEN = 0,
    MO_CLOSE = 1,
    MO_SET_SAMPLE_RATE = 2,
    MO_SET_BLOCK_SIZE = 3,
    MO_GET_PIN_PROPERTIES = 6,
    MO_ADD_EVENT_RETIRED = 7,
    MO_RESUME = 8,
    MO_EVENTS_EMPTY_RETIRED = 10,
    MO_GUI_MESSAGE = 12,
    MO_GET_PROCESS_POINTER = 13,
};

// Panel dispatcher opcodes.
enum : int32_t {
    GO_INITIALISE = 0,
    GO_CLOSE = 1,
    GO_PAINT = 2,
    GO_POINT_EVENT_3 = 3,
    GO_POINT_EVENT_4 = 4,
    GO_POINT_EVENT_5 = 5,
    GO_DSP_MESSAGE = 6,
    GO_PIN_CHANGED = 7,
    GO_NOTIFY_8 = 8,
    GO_NOTIFY_9 = 9,
    GO_IDLE = 10,
    GO_PIN_CONNECTED = 11,
    GO_PIN_DISCONNECTED = 12,
};

// Host callback opcodes of the audio side.
enum : int32_t {
    HM_PIN_STATUS = 0,
    HM_PIN_QUERY = 1,
    HM_SAMPLE_CLOCK = 3,
    HM_SEND_MIDI = 4,
    HM_PIN_BUFFER = 7,
    HM_BUFFER_BASE = 8,
    HM_SLEEP = 10,
    HM_HOST_VENDOR = 11,
    HM_PIN_COUNT = 14,
    HM_PIN_FILE_PATH = 16,
    HM_SEND_TO_GUI = 17,
    HM_ADD_EVENT = 19,
    HM_PROCESS_CHANGED = 22,
    HM_HOST_VERSION = 24,
};

// Host callback opcodes of the panel side.
enum : int32_t {
    HG_REDRAW = 0,
    HG_REQUEST_3 = 3,
    HG_REQUEST_4 = 4,
    HG_PIN_COUNT = 5,
    HG_SET_TEXT = 6,
    HG_GET_TEXT = 7,
    HG_ADD_PIN = 8,
    HG_REQUEST_11 = 11,
    HG_GET_VALUE = 14,
    HG_SET_VALUE = 15,
    HG_SET_LIST_TEXT = 16,
    HG_GET_LIST_TEXT = 17,
    HG_REQUEST_18 = 18,
    HG_REQUEST_19 = 19,
    HG_REQUEST_20 = 20,
    HG_SET_IDLE = 22,
};

// Pin data types.
enum : int32_t {
    DT_CHOICE = 0,
    DT_STRING = 1,
    DT_MIDI_STREAM = 2,
    DT_BOOLEAN = 4,
    DT_FSAMPLE = 5,
    DT_FLOAT32 = 6,
    DT_INT32 = 8,
};

// Pin directions; every direction but DR_OUT is an input to the framework.
enum : int32_t { DR_IN = 0, DR_OUT = 1, DR_SETTING = 3 };

// Pin flags.
enum : int32_t {
    IO_REPEATING = 0x8,
    IO_FILE_PIN = 0x10,
    IO_PRIVATE = 0x100,
    IO_UI_COMMUNICATION = 0x400,
    IO_ALSO_DSP = 0x8000,
    IO_PATCH_STORE = 0x10000,
};

// Pin statuses.
enum : int32_t { ST_STATIC = 0, ST_CHANGED = 1, ST_STREAMING = 2 };

// Event types.
enum : int32_t {
    ET_PIN_UPDATE = 0,
    ET_MIDI = 2,
    ET_LEGACY_MEMBER_CALL = 3,
    ET_PROGRAM_CHANGE = 6,
    ET_MEMBER_CALL = 21,
};

// Interface versions a module may report.
constexpr int32_t VX_SDK_VERSION_2230 = 2230;
constexpr int32_t VX_SDK_VERSION_2150 = 2150;

// The process-pointer record's abi word for a two-word member-function pointer.
constexpr int32_t VX_ABI_TWO_WORD = 1002;

// MIDI messages travel packed: status in bits 0-7, data bytes in 8-15 and 16-23.
constexpr int32_t VX_PackMidi(int status, int data1, int data2) {
    return (status & 0xFF) | ((data1 & 0xFF) << 8) | ((data2 & 0xFF) << 16);
}

#if !defined(__i386__) && !defined(VX_ALLOW_NON_I386)
#error "The host boundary is 32-bit words: build with -m32"
#endif

static_assert(sizeof(void*) == 4, "pointers at the boundary are 32-bit");
static_assert(sizeof(VXModuleRecord) == 48, "VXModuleRecord is twelve words");
static_assert(offsetof(VXModuleRecord, host_data) == 8, "");
static_assert(offsetof(VXModuleRecord, object) == 12, "");
static_assert(offsetof(VXModuleRecord, reserved) == 16, "");
static_assert(offsetof(VXModuleRecord, dispatcher) == 20, "");
static_assert(offsetof(VXModuleRecord, process) == 24, "");
static_assert(offsetof(VXModuleRecord, event_handler) == 28, "");
static_assert(offsetof(VXModuleRecord, spare) == 32, "");
static_assert(sizeof(VXGuiRecord) == 40, "VXGuiRecord is ten words");
static_assert(offsetof(VXGuiRecord, dispatcher) == 8, "");
static_assert(offsetof(VXGuiRecord, host_data) == 12, "");
static_assert(offsetof(VXGuiRecord, object) == 16, "");
static_assert(offsetof(VXGuiRecord, reserved) == 20, "");
static_assert(sizeof(VXModuleProperties) == 24, "");
static_assert(offsetof(VXModuleProperties, extra_flags) == 12, "");
static_assert(offsetof(VXModuleProperties, flags) == 16, "");
static_assert(offsetof(VXModuleProperties, sdk_version) == 20, "");
static_assert(sizeof(VXPinProperties) == 32, "");
static_assert(offsetof(VXPinProperties, direction) == 4, "");
static_assert(offsetof(VXPinProperties, datatype) == 8, "");
static_assert(offsetof(VXPinProperties, name) == 12, "");
static_assert(offsetof(VXPinProperties, default_value) == 16, "");
static_assert(offsetof(VXPinProperties, extra) == 20, "");
static_assert(offsetof(VXPinProperties, flags) == 24, "");
static_assert(offsetof(VXPinProperties, spare) == 28, "");
static_assert(sizeof(VxEvent) == 24, "");
static_assert(offsetof(VxEvent, type) == 4, "");
static_assert(offsetof(VxEvent, data1) == 8, "");
static_assert(offsetof(VxEvent, data2) == 12, "");
static_assert(offsetof(VxEvent, ptr) == 16, "");
static_assert(offsetof(VxEvent, next) == 20, "");
static_assert(sizeof(VXProcessPointerInfo) == 16, "");
static_assert(offsetof(VXProcessPointerInfo, pointer_size) == 4, "");
static_assert(offsetof(VXProcessPointerInfo, pointer) == 8, "");
static_assert(offsetof(VXProcessPointerInfo, abi) == 12, "");
