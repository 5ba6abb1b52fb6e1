// Loading deliverables: identity, the raw exports, the module record as the
// host reads it, and the errors for libraries that are not modules.
#include <cstdio>
#include <fstream>

#include "host_test_util.h"

using namespace vxhost;
using namespace hosttest;

// Loads real library files and compares what they give with literal values, so a change to the
// fixture's texts, version or pins has to be matched here. The tests enter at three levels:
// Library::Load for the bare exports, Host::AddInstance for a live module whose record can be
// read, and DescribeModule for identity and pins together. Failing loads go through ErrorOf, which
// hands back the error's message as text to search. Each test builds its own library or host, so
// their order doesn't matter.
TEST(Library, ReadsTheFixtureIdentity) {
    auto library = Library::Load(FixturePath());
    EXPECT_EQ(library->Identity().name, "Fixture");
    EXPECT_EQ(library->Identity().id, "test:fixture");
    EXPECT_EQ(library->Identity().about, "Test fixture\nfor the host");
    EXPECT_EQ(library->Identity().sdk_version, 2230);
    EXPECT_EQ(Library::Load(Fixture2150Path())->Identity().sdk_version, 2150);
}

TEST(Library, GetModulePropertiesIndex1AnswersFalseAndLeavesTheTexts) {
    auto library = Library::Load(FixturePath());
    const char* sentinel = "untouched";
    // In field order, 11 is extra_flags and 22 is flags. sdk_version starts at 0, so the 2230
    // found at the end can only have been written by the call.
    VXModuleProperties p{sentinel, sentinel, sentinel, 11, 22, 0};
    EXPECT_EQ(library->GetModuleProperties(1, &p), 0);
    // These compare addresses, not characters: an equal text stored elsewhere would fail too.
    EXPECT_EQ(p.name, sentinel);
    EXPECT_EQ(p.id, sentinel);
    EXPECT_EQ(p.about, sentinel);
    EXPECT_EQ(p.extra_flags, 11);
    EXPECT_EQ(p.flags, 22);
    // The fixture, like most modules, writes the version for every index.
    EXPECT_EQ(p.sdk_version, 2230);
}

TEST(Library, MakeModuleRefusesOtherIndicesAndTypes) {
    auto library = Library::Load(FixturePath());
    // One argument is wrong at a time: index 1 with a valid type, then index 0 with type 3.
    EXPECT_EQ(library->MakeModule(1, VX_TYPE_AUDIO, HostCallback(), 0), nullptr);
    EXPECT_EQ(library->MakeModule(0, 3, HostCallback(), 0), nullptr);
    // An audio-only module has no panel side.
    EXPECT_EQ(library->MakeModule(0, VX_TYPE_GUI, HostCallback(), 0), nullptr);
}

TEST(Library, ModuleRecordLayoutAsTheHostReadsIt) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    // Reading raw bytes checks the offsets themselves, whatever the struct's declaration says.
    const auto* bytes = reinterpret_cast<const uint8_t*>(a.Audio().Record());
    ASSERT_NE(bytes, nullptr);
    // Tag 'VXPL' with 'V' in the most significant byte: L, P, X, V in memory.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "LPXV");
    auto word = [&](int offset) {
        uint32_t w;
        // Copying avoids reading a uint32_t through a byte pointer of another type. Pointers fill
        // one such word each, so these offsets hold for a 32-bit build.
        std::memcpy(&w, bytes + offset, 4);
        return w;
    };
    EXPECT_EQ(word(4), 1u);                  // version
    EXPECT_NE(word(8), 0u);                  // host_data: the host's handle
    EXPECT_NE(word(12), 0u);                 // object
    EXPECT_EQ(word(16), 0u);                 // reserved
    EXPECT_NE(word(20), 0u);                 // dispatcher
    EXPECT_NE(word(24), 0u);                 // process
    EXPECT_NE(word(28), 0u);                 // event handler
    // Covers the words at 32, 36, 40 and 44, up to byte 48.
    for (int offset = 32; offset < 48; offset += 4) EXPECT_EQ(word(offset), 0u) << offset;
    // The host calls the process entry it read from offset 24.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.Audio().ProcessEntry()), word(24));
}

TEST(Library, HostDataIsDistinctPerInstance) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    Instance& b = host.AddInstance(FixturePath(), "b");
    EXPECT_NE(a.Audio().Record()->host_data, b.Audio().Record()->host_data);
    EXPECT_NE(a.Audio().Record()->object, b.Audio().Record()->object);
}

TEST(Library, MissingFileIsAClearError) {
    const std::string message = ErrorOf([] { Library::Load("/nonexistent/dir/nothing.vxm"); });
    EXPECT_NE(message.find("/nonexistent/dir/nothing.vxm: cannot load"), std::string::npos)
        << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
}

TEST(Library, GarbageFileIsAClearError) {
    const std::string path = testing::TempDir() + "/garbage.vxm";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load.
    std::ofstream(path) << "not a library";
    const std::string message = ErrorOf([&] { Library::Load(path); });
    EXPECT_NE(message.find(path + ": cannot load"), std::string::npos) << message;
    std::remove(path.c_str());
}

TEST(Library, LibraryWithoutExportsIsAClearError) {
    const std::string message = ErrorOf([] { Library::Load(VX_NOT_A_MODULE); });
    EXPECT_NE(message.find("not a module: missing export 'getModuleProperties'"),
              std::string::npos)
        << message;
}

TEST(Library, AddInstanceReportsTheLoadError) {
    Host host;
    const std::string message =
        ErrorOf([&] { host.AddInstance("/nonexistent/dir/nothing.vxm", "a"); });
    EXPECT_NE(message.find("cannot load"), std::string::npos);
    // A failed load must not leave a half-made instance in the host.
    EXPECT_TRUE(host.Instances().empty());
}

TEST(Library, InstancesShareOneLoadedLibrary) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    Instance& b = host.AddInstance(FixturePath(), "b");
    // Comparing addresses proves there is one Library object, not two equal ones.
    EXPECT_EQ(&a.GetLibrary(), &b.GetLibrary());
}

TEST(Library, DescribeModuleGivesIdentityAndPins) {
    ModuleDescription d = DescribeModule(FixturePath());
    EXPECT_EQ(d.identity.name, "Fixture");
    // Stops the test here on a mismatch, since the lines below index into pins.
    ASSERT_EQ(d.pins.size(), 11u);
    EXPECT_EQ(d.pins[MODE].name, "Mode");
    EXPECT_EQ(d.pins[MODE].extra, "Off,On,Half=5");
    // defaults runs parallel to pins. The list gives Half the value 5, so a default of 5 prints as
    // its label, not as a number.
    EXPECT_EQ(FormatPinValue(d.pins[MODE], d.defaults[MODE]), "Half");
    EXPECT_EQ(d.defaults[IN].number, 5.0);
}
