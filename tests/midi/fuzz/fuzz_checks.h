// What every rule the reader accepts must look like, for the fuzz targets:
// a failure stops the fuzzer with the broken condition.
#pragma once

#include <cstring>

#include "fuzz_check.h"
#include "midi_rule.h"

namespace midi_fuzz {

using namespace midi_rules;

inline bool IsChannel(int32_t c) { return c == ANY_VALUE || (c >= 0 && c <= 15); }

inline bool IsStatus(int32_t s) {
    switch (s) {
    case STATUS_DISCARD:
    case STATUS_NOTE_OFF:
    case STATUS_NOTE_ON:
    case STATUS_KEY_AFTERTOUCH:
    case STATUS_CONTROL:
    case STATUS_PROGRAM:
    case STATUS_CHANNEL_AFTERTOUCH:
    case STATUS_PITCH_BEND:
    case NRPN:
    case RPN:
    case ANY_VALUE: return true;
    default: return false;
    }
}

// Field by field: the padding between fields holds nothing.
inline bool SameRule(const MidiRule& a, const MidiRule& b) {
    return a.channel_in == b.channel_in && a.status_in == b.status_in &&
           a.data1_min_in == b.data1_min_in && a.data1_max_in == b.data1_max_in &&
           a.data2_min_in == b.data2_min_in && a.data2_max_in == b.data2_max_in &&
           a.pass_on == b.pass_on && a.channel_out == b.channel_out &&
           a.status_out == b.status_out && a.data1_min_out == b.data1_min_out &&
           a.data1_max_out == b.data1_max_out && a.data2_min_out == b.data2_min_out &&
           a.data2_max_out == b.data2_max_out && a.modifier1 == b.modifier1 &&
           a.modifier2 == b.modifier2;
}

inline bool IsCleared(const MidiRule& r) { return SameRule(r, kClearedRule); }

// A rule that read, or a cleared entry.
inline void CheckRule(const MidiRule& r, bool read) {
    if (!read) {
        FUZZ_CHECK(IsCleared(r));
        return;
    }
    FUZZ_CHECK(IsChannel(r.channel_in));
    FUZZ_CHECK(IsChannel(r.channel_out));
    FUZZ_CHECK(IsStatus(r.status_in));
    FUZZ_CHECK(IsStatus(r.status_out));
    FUZZ_CHECK(r.pass_on == 0 || r.pass_on == 'Y' || r.pass_on == 'N');
    FUZZ_CHECK(r.modifier1 == 0 || r.modifier1 == '<' || r.modifier1 == '>');
    FUZZ_CHECK(r.modifier2 == 0 || r.modifier2 == '<' || r.modifier2 == '>');
    FUZZ_CHECK(r.modifier2 == 0 || r.modifier1 != 0);
}

}  // namespace midi_fuzz
