// The older host interface's boundary: the one record a module of that
// interface hands to its host from its single entry `main`, the entry
// shapes, and the LO_ (dispatcher) and LH_ (host callback) codes. Data
// types, directions, statuses, the event record and the properties records
// are the current interface's (vx_sdk2/vx_records.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vx_sdk2/vx_records.h"

extern "C" {

struct VXLegacyModuleRecord;

typedef int32_t (*VXLegacyDispatchEntry)(VXLegacyModuleRecord* record, int32_t opcode,
                                         int32_t index, int32_t value, void* ptr, float opt);
// Unlike the current interface, the process entry takes the record.
typedef void (*VXLegacyProcessEntry)(VXLegacyModuleRecord* record, int32_t buffer_offset,
                                     int32_t sampleFrames);
// The single export: creates the module with the host callback (called
// with the record's address first) and returns its record.
typedef VXLegacyModuleRecord* (*VXLegacyMainFn)(VXHostCallback host);

// 108 bytes, zero-filled but for the fields named.
struct VXLegacyModuleRecord {
    uint32_t tag;  // VX_TAG_LEGACY
    VXLegacyDispatchEntry dispatcher;
    int32_t zero_a[6];
    void* object;
    int32_t zero_b;
    int32_t version;  // 1
    VXLegacyProcessEntry process;
    int32_t zero_c[15];
};

}  // extern "C"

// The tag by which a host recognises the record.
constexpr uint32_t VX_TAG_LEGACY = VX_FOURCC('V', 'X', 'O', 'L');

// Dispatcher opcodes of the older interface.
enum : int32_t {
    LO_OPEN = 0,
    LO_CLOSE = 1,
    LO_SET_SAMPLE_RATE = 2,
    LO_SET_BLOCK_SIZE = 3,
    LO_QUERY_A = 4,
    LO_QUERY_B = 5,
    LO_GET_PIN_PROPERTIES = 6,
    LO_ADD_EVENT = 7,
    LO_RESUME = 8,
    LO_GET_MODULE_PROPERTIES = 9,
    LO_EVENTS_EMPTY = 10,
};

// Host callback opcodes of the older interface.
enum : int32_t {
    LH_PIN_STATUS = 0,
    LH_PIN_QUERY = 1,
    LH_PIN_STRING = 2,
    LH_SAMPLE_CLOCK = 3,
    LH_SEND_MIDI = 4,
    LH_BUFFER_BASE = 8,
    LH_SLEEP = 10,
    LH_PIN_COUNT = 14,
};

static_assert(sizeof(VXLegacyModuleRecord) == 108, "the legacy record is 27 words");
static_assert(offsetof(VXLegacyModuleRecord, dispatcher) == 4, "");
static_assert(offsetof(VXLegacyModuleRecord, object) == 32, "");
static_assert(offsetof(VXLegacyModuleRecord, version) == 40, "");
static_assert(offsetof(VXLegacyModuleRecord, process) == 44, "");
static_assert(offsetof(VXLegacyModuleRecord, zero_c) == 48, "");
