// What the tests of pulse_indexer, pitch_to_frequency, curve_distort and
// signal_range_map share: the identity and pin table as the host sees them,
// the output statuses and sleep requests a run leaves in the transcript, and
// the processor's floating-point setting as a caller sees it.
#pragma once

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cstdint>
#include <string>
#include <vector>

#include "declared_pins.h"
#include "module_rig.h"
#include "vx_host/vx_host.h"

namespace controltest {

// ---- Identity and pins ----------------------------------------------------

using vxtest::ExpectedPin;

struct ExpectedIdentity {
    const char* name;
    const char* id;
    const char* about;
};

// Identity, the version written for another index too, the pins in order
// (none flagged, every one with a variable and an audio-side index equal to
// its number), and makeModule answering the audio side alone.
inline void ExpectIdentityAndPins(const std::string& deliverable, const ExpectedIdentity& identity,
                                  const std::vector<ExpectedPin>& pins) {
    const std::string path = vxtest::ModulePath(deliverable);
    const vxhost::ModuleDescription d = vxhost::DescribeModule(path);
    EXPECT_EQ(d.identity.name, identity.name);
    EXPECT_EQ(d.identity.id, identity.id);
    EXPECT_EQ(d.identity.about, identity.about);
    EXPECT_EQ(d.identity.sdk_version, 2230);
    EXPECT_EQ(d.identity.flags, 0);
    EXPECT_EQ(d.identity.extra_flags, 0);
    EXPECT_FALSE(d.has_panel);

    vxtest::ExpectPins(d.pins, pins);
    // The version is written before the index is looked at.
    vxtest::ExpectAudioSideOnly(deliverable, 2230);
}

// ---- Statuses and sleep ----------------------------------------------------

struct Report {
    uint32_t clock;
    int32_t status;
    bool operator==(const Report& o) const { return clock == o.clock && status == o.status; }
};

inline std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << "{" << r.clock << ", " << r.status << "}";
}

// The status reports of the output with audio-side index pin, in order, at
// the clock each carried (which must be no earlier than the request).
inline std::vector<Report> Reports(const vxtest::ModuleRig& rig, int32_t pin) {
    std::vector<Report> out;
    for (const vxhost::TranscriptEntry& e : rig.Requests(HM_PIN_STATUS)) {
        if (e.index != pin) continue;
        EXPECT_GE(uint32_t(e.ptr), e.clock) << "a status stamped into the past";
        out.push_back({uint32_t(e.ptr), e.value});
    }
    return out;
}

// The clock of every call in which the module asked to sleep.
inline std::vector<uint32_t> SleepClocks(const vxtest::ModuleRig& rig) {
    std::vector<uint32_t> out;
    for (const vxhost::TranscriptEntry& e : rig.Requests(HM_SLEEP)) out.push_back(e.clock);
    return out;
}

// One row of a module's protocol table: what the patch does, and what the
// module must tell the host about its output and about sleeping while the
// host runs it for `frames` samples in blocks of 64.
struct ProtocolCase {
    const char* name;
    void (*setup)(vxtest::ModuleRig&);
    int64_t frames;
    std::vector<Report> reports;
    std::vector<uint32_t> sleeps;
};

inline void ExpectProtocol(const std::string& deliverable, int32_t output_pin,
                           const std::vector<ProtocolCase>& cases) {
    for (const ProtocolCase& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::ModuleRig rig(deliverable);
        c.setup(rig);
        rig.host.Run(c.frames);
        EXPECT_EQ(Reports(rig, output_pin), c.reports);
        EXPECT_EQ(SleepClocks(rig), c.sleeps);
    }
}

// ---- Floating-point setting ---------------------------------------------------

// The caller's floating-point setting: SSE control and status word and the
// x87 control word (glibc's fesetround sets both).
struct FloatSetting {
    uint32_t mxcsr;
    uint16_t x87;
    bool operator==(const FloatSetting& o) const { return mxcsr == o.mxcsr && x87 == o.x87; }
};

inline FloatSetting CurrentFloatSetting() {
    FloatSetting s;
    s.mxcsr = _mm_getcsr();
    __asm__ __volatile__("fnstcw %0" : "=m"(s.x87));
    return s;
}

// Runs f with the rounding mode set, and puts the previous one back.
template <class F>
void WithRounding(int mode, F f) {
    const int saved = std::fegetround();
    std::fesetround(mode);
    f();
    std::fesetround(saved);
}

}  // namespace controltest
