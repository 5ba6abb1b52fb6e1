// Identity and family rules of every panel value deliverable, one table row
// each: what getModuleProperties reports for index 0, what it leaves alone
// for index 1, and that both sides of the module can be created.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "panel_deliverables.h"
#include "vx_host/library.h"

namespace {

using panel_test::DeliverableRow;
using panel_test::Family;

// A properties record whose every field holds a recognisable value, so that
// a field the module does not write can be told apart.
const char kUntouched[] = "untouched";
constexpr int32_t kSentinel = 0x5A5A5A5A;

VXModuleProperties SentinelProperties() {
    VXModuleProperties p;
    p.name = kUntouched;
    p.id = kUntouched;
    p.about = kUntouched;
    p.extra_flags = kSentinel;
    p.flags = kSentinel;
    p.sdk_version = kSentinel;
    return p;
}

// Answers every host request with 0, so that a panel side can be built and
// closed without a host behind it.
int32_t SilentHost(void*, int32_t, int32_t, int32_t, void*, float) { return 0; }

class PanelIdentity : public ::testing::TestWithParam<DeliverableRow> {};

TEST_P(PanelIdentity, ReportsItsIdentityForIndexZero) {
    const DeliverableRow& row = GetParam();
    const std::shared_ptr<vxhost::Library> library = vxhost::Library::Load(row.Path());

    VXModuleProperties p = SentinelProperties();
    ASSERT_EQ(library->GetModuleProperties(0, &p), 1);
    EXPECT_STREQ(p.name, row.name);
    EXPECT_STREQ(p.id, row.id);
    EXPECT_STREQ(p.about, row.about);
    EXPECT_EQ(p.flags, row.flags);
    EXPECT_EQ(p.sdk_version, row.sdk_version);
    if (row.extra_flags != 0) {
        EXPECT_EQ(p.extra_flags, row.extra_flags);
    } else {
        EXPECT_EQ(p.extra_flags, kSentinel) << "extra_flags is not a field this module uses";
    }
    if (row.family != Family::MW) {
        EXPECT_STREQ(p.id, p.name) << "name and identifier are one text";
    }
}

TEST_P(PanelIdentity, AnswersFalseForIndexOneAndWritesOnlyWhatItsFamilyWrites) {
    const DeliverableRow& row = GetParam();
    const std::shared_ptr<vxhost::Library> library = vxhost::Library::Load(row.Path());

    VXModuleProperties p = SentinelProperties();
    EXPECT_EQ(library->GetModuleProperties(1, &p), 0);
    EXPECT_EQ(p.name, kUntouched);
    EXPECT_EQ(p.id, kUntouched);
    EXPECT_EQ(p.about, kUntouched);
    EXPECT_EQ(p.flags, kSentinel);
    EXPECT_EQ(p.extra_flags, kSentinel);
    EXPECT_EQ(p.sdk_version, row.version_for_index1 ? row.sdk_version : kSentinel)
        << panel_test::FamilyName(row.family) << " family";
}

TEST_P(PanelIdentity, RepeatedCallsGiveTheSameIdentifier) {
    const DeliverableRow& row = GetParam();
    const std::shared_ptr<vxhost::Library> library = vxhost::Library::Load(row.Path());

    VXModuleProperties first = SentinelProperties();
    VXModuleProperties second = SentinelProperties();
    ASSERT_EQ(library->GetModuleProperties(0, &first), 1);
    const std::string first_id = first.id;
    ASSERT_EQ(library->GetModuleProperties(0, &second), 1);
    EXPECT_EQ(second.id, first.id) << "one identifier text per library";
    EXPECT_EQ(std::string(second.id), first_id);
}

TEST_P(PanelIdentity, HasBothSides) {
    const DeliverableRow& row = GetParam();
    const std::shared_ptr<vxhost::Library> library = vxhost::Library::Load(row.Path());

    auto* audio =
        static_cast<VXModuleRecord*>(library->MakeModule(0, VX_TYPE_AUDIO, &SilentHost, 7));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->tag, VX_TAG_MODULE);
    EXPECT_EQ(audio->dispatcher(audio, MO_CLOSE, 0, 0, nullptr, 0.0f), 1);

    auto* panel = static_cast<VXGuiRecord*>(library->MakeModule(0, VX_TYPE_GUI, &SilentHost, 7));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->tag, VX_TAG_GUI);
    EXPECT_EQ(panel->dispatcher(panel, GO_CLOSE, 0, 0, nullptr, 0.0f), 1);

    EXPECT_EQ(library->MakeModule(0, 3, &SilentHost, 7), nullptr);
    EXPECT_EQ(library->MakeModule(1, VX_TYPE_AUDIO, &SilentHost, 7), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, PanelIdentity,
                         ::testing::ValuesIn(panel_test::kDeliverables),
                         [](const ::testing::TestParamInfo<DeliverableRow>& info) {
                             return std::string(info.param.deliverable);
                         });

}  // namespace
