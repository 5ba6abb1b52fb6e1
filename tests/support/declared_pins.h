// Checks of what a deliverable declares as the host describes it: its pin
// table in order, and the answers for the indexes and types it does not make.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "module_rig.h"
#include "vx_host/vx_host.h"

namespace vxtest {

struct ExpectedPin {
    const char* name;
    int32_t direction;
    int32_t datatype;
    const char* default_text;  // null: none declared
    const char* extra;         // null: none declared
    int32_t flags = 0;
};

// The pins in order: name, direction, datatype, declared default and extra
// text, flags; every one has a variable and is, at its own number, both the
// declared pin and the audio-side pin.
inline void ExpectPins(const std::vector<vxhost::PinInfo>& pins,
                       const std::vector<ExpectedPin>& expected) {
    ASSERT_EQ(pins.size(), expected.size());
    for (size_t i = 0; i < pins.size(); ++i) {
        const vxhost::PinInfo& pin = pins[i];
        const ExpectedPin& e = expected[i];
        SCOPED_TRACE(std::to_string(i) + " " + e.name);
        EXPECT_EQ(pin.name, e.name);
        EXPECT_EQ(pin.direction, e.direction);
        EXPECT_EQ(pin.datatype, e.datatype);
        EXPECT_EQ(pin.has_default, e.default_text != nullptr);
        if (e.default_text) {
            EXPECT_EQ(pin.default_text, e.default_text);
        }
        EXPECT_EQ(pin.has_extra, e.extra != nullptr);
        if (e.extra) {
            EXPECT_EQ(pin.extra, e.extra);
        }
        EXPECT_EQ(pin.flags, e.flags);
        EXPECT_NE(pin.variable, nullptr);
        EXPECT_EQ(pin.declaration_index, int32_t(i));
        EXPECT_EQ(pin.audio_index, int32_t(i));
    }
}

// A library of one module with an audio side only: the properties of index 1
// answer 0 and name nothing, though the version is written there too, and
// makeModule makes neither index 1 nor a panel side (type 2) nor a type it
// does not know (3). Returns the
// properties of index 1 for further checks; every field but the version
// starts as -1 or "untouched".
inline VXModuleProperties ExpectAudioSideOnly(const std::string& deliverable,
                                              int32_t sdk_version) {
    static const char kUntouched[] = "untouched";
    const auto library = vxhost::Library::Load(ModulePath(deliverable));
    VXModuleProperties p{kUntouched, kUntouched, kUntouched, -1, -1, -1};
    EXPECT_EQ(library->GetModuleProperties(1, &p), 0);
    EXPECT_EQ(p.name, kUntouched);
    EXPECT_EQ(p.sdk_version, sdk_version);
    EXPECT_EQ(library->MakeModule(1, 1, vxhost::HostCallback(), 0), nullptr);
    EXPECT_EQ(library->MakeModule(0, 2, vxhost::HostCallback(), 0), nullptr);
    EXPECT_EQ(library->MakeModule(0, 3, vxhost::HostCallback(), 0), nullptr);
    return p;
}

}  // namespace vxtest
