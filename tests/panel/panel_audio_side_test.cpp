// The sleeping audio side of every panel value deliverable, driven through
// our host: the order of its two steps in open (as the host sees them: the
// process-function notice before or after the pin-count request), and one
// sleep request per process call with nothing else sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "panel_deliverables.h"
#include "vx_host/host.h"

namespace {

using panel_test::DeliverableRow;
using panel_test::Family;
using vxhost::EntryKind;
using vxhost::TranscriptEntry;

// The host requests the instance made while it handled the dispatcher call or
// process call at position `at`: the request entries up to the next entry of
// another kind.
std::vector<int32_t> RequestsDuring(const std::vector<TranscriptEntry>& entries, size_t at,
                                    int32_t instance) {
    std::vector<int32_t> opcodes;
    for (size_t i = at + 1; i < entries.size(); ++i) {
        if (entries[i].instance != instance) continue;
        if (entries[i].kind != EntryKind::Request) break;
        opcodes.push_back(entries[i].opcode);
    }
    return opcodes;
}

size_t PositionOf(const std::vector<int32_t>& opcodes, int32_t opcode) {
    size_t n = 0;
    while (n < opcodes.size() && opcodes[n] != opcode) ++n;
    return n;
}

class PanelAudioSide : public ::testing::TestWithParam<DeliverableRow> {};

TEST_P(PanelAudioSide, OpenAnnouncesSleepProcessInTheFamilyOrder) {
    const DeliverableRow& row = GetParam();
    vxhost::Host host;
    vxhost::Instance& module = host.AddInstance(row.Path(), "module");
    const VXProcessEntry initial_entry = module.Audio().ProcessEntry();
    host.Start();

    const std::vector<TranscriptEntry>& entries = host.GetTranscript().Entries();
    size_t open = entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind == EntryKind::Dispatch && entries[i].opcode == MO_OPEN) open = i;
    }
    ASSERT_LT(open, entries.size()) << "no MO_OPEN in the transcript";

    const std::vector<int32_t> during = RequestsDuring(entries, open, module.Id());
    ASSERT_EQ(std::count(during.begin(), during.end(), HM_PIN_COUNT), 1);
    ASSERT_EQ(std::count(during.begin(), during.end(), HM_PROCESS_CHANGED), 1);
    const bool pins_first = PositionOf(during, HM_PIN_COUNT) < PositionOf(during, HM_PROCESS_CHANGED);
    EXPECT_EQ(pins_first, row.family == Family::MW) << panel_test::FamilyName(row.family);

    // The announced entry is the one the host calls from now on.
    EXPECT_NE(module.Audio().ProcessEntry(), initial_entry);
    EXPECT_EQ(module.Audio().ProcessEntry(), module.Audio().Record()->process);
}

TEST_P(PanelAudioSide, EveryProcessCallAsksToSleepOnceAndSendsNothingElse) {
    const DeliverableRow& row = GetParam();
    vxhost::Host host;
    vxhost::Instance& module = host.AddInstance(row.Path(), "module");
    host.Run(4 * host.Config().block_size);
    // The host stops calling a sleeping module; call it as a host would
    // that ignored the request.
    for (int32_t frames : {64, 1, 17}) module.Audio().CallProcess(0, frames);

    const std::vector<TranscriptEntry>& entries = host.GetTranscript().Entries();
    int32_t process_calls = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].instance != module.Id() || entries[i].kind != EntryKind::Process) continue;
        ++process_calls;
        EXPECT_EQ(RequestsDuring(entries, i, module.Id()), std::vector<int32_t>{HM_SLEEP})
            << "process call at transcript position " << i;
    }
    EXPECT_GE(process_calls, 4);
    EXPECT_TRUE(module.Audio().IsAsleep());

    // Nothing reaches the host's pins: no status report, and no audio pin
    // whose buffer could have been written.
    EXPECT_TRUE(host.GetTranscript().Requests(module.Id(), HM_PIN_STATUS).empty());
    for (const vxhost::HostPin& pin : module.Pins()) {
        EXPECT_NE(pin.info.datatype, DT_FSAMPLE) << pin.info.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, PanelAudioSide,
                         ::testing::ValuesIn(panel_test::kDeliverables),
                         [](const ::testing::TestParamInfo<DeliverableRow>& info) {
                             return std::string(info.param.deliverable);
                         });

}  // namespace
