// What every MIDI deliverable tells the host about itself: its texts, the
// interface version (written for every index, before the index is looked
// at), flag words left as they were, and no panel side.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "module_rig.h"

namespace {

TEST(MidiIdentity, EveryDeliverable) {
    const struct {
        const char* file;
        const char* name;
        const char* id;
        const char* about_start;  // the whole about text unless it is long
    } cases[] = {
        {"midi_to_control.vxm", "wk:DUVO2DO", "wk:DUVO2DO", "v1.1"},
        {"values_to_midi.vxm", "PZT Zodod2EDAR", "PZT Zodod2EDAR", "PZT Float To MIDI - v1.0.3\n\n"},
        {"midi_merge_select.vxm", "MW_MIDI-AB-Vevezu2->1", "MW_MIDI-AB-Vevezu2->1 1.2+",
         "MW_MIDI-AB-Vevezu2-1 V1.2\n"},
        {"midi_output_select.vxm", "MW_RIDEZidiri1->M", "MW_RIDEZidiri1->M 1.1+",
         "MW_RIDEZidiri1->M V1.1\n"},
        {"midi_panic.vxm", "MW_ZUDOZodad", "MW_ZUDOZodad 1.2+", "MW_ZUDOZodad v1.2\n"},
    };
    for (const auto& c : cases) {
        const auto library = vxhost::Library::Load(vxtest::ModulePath(c.file));
        const vxhost::ModuleIdentity& identity = library->Identity();
        EXPECT_EQ(identity.name, c.name);
        EXPECT_EQ(identity.id, c.id);
        const std::string about_start = c.about_start;
        if (about_start.size() < 20)
            EXPECT_EQ(identity.about, about_start) << c.file;
        else
            EXPECT_EQ(identity.about.compare(0, about_start.size(), about_start), 0) << c.file;
        EXPECT_EQ(identity.sdk_version, 2230) << c.file;

        // Index 1: false, the version written all the same, flags untouched.
        VXModuleProperties properties;
        std::memset(&properties, 0x5A, sizeof properties);
        EXPECT_EQ(library->GetModuleProperties(1, &properties), 0) << c.file;
        EXPECT_EQ(properties.sdk_version, 2230) << c.file;
        EXPECT_EQ(properties.flags, 0x5A5A5A5A) << c.file;
        std::memset(&properties, 0x5A, sizeof properties);
        EXPECT_EQ(library->GetModuleProperties(0, &properties), 1) << c.file;
        EXPECT_EQ(properties.flags, 0x5A5A5A5A) << c.file;
        EXPECT_EQ(properties.extra_flags, 0x5A5A5A5A) << c.file;

        // An audio side only.
        EXPECT_EQ(library->MakeModule(0, VX_TYPE_GUI, nullptr, 0), nullptr) << c.file;
        EXPECT_EQ(library->MakeModule(1, VX_TYPE_AUDIO, nullptr, 0), nullptr) << c.file;
    }
}

TEST(MidiIdentity, ValuesToMidiAboutTextHasSevenParagraphs) {
    const auto library = vxhost::Library::Load(vxtest::ModulePath("values_to_midi.vxm"));
    const std::string& about = library->Identity().about;
    size_t paragraphs = 1;
    for (size_t at = about.find("\n\n"); at != std::string::npos; at = about.find("\n\n", at + 2))
        ++paragraphs;
    EXPECT_EQ(paragraphs, 7u);
    EXPECT_NE(about.back(), '\n');
    EXPECT_NE(about.find(
              "This module is NOT capable of outputting SysEx messages.\n\n"
              "Parameter changes reflect in the output immediately."), std::string::npos);
}

}  // namespace
