// Helpers shared by the panel-side host tests: the panel fixture
// (tests/fixtures/panel_fixture.cpp), its pins, its commands and its
// reports (texts it sets on its "Report" pin, read from the transcript).
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host_test_util.h"

namespace paneltest {

inline std::string PanelFixturePath() {
    return std::string(VX_FIXTURE_DIR) + "/panel_fixture.vxm";
}

// Fixture pins by panel index.
enum PanelPin {
    LEVEL, MIRROR, MODE, ENABLED, STEPS, LABEL, GUI_2_DSP, DSP_2_GUI_OUT, DSP_2_GUI_IN, REPORT,
    CAPTION, INPUTS
};
constexpr int32_t kDeclaredPins = 12;

using vxtest::FloatAsWord;
using vxtest::FloatBits;

// Sends a panel command: words, then bytes.
inline void PanelCommand(vxhost::Instance& instance, int32_t id, std::vector<int32_t> words,
                         const std::string& bytes = "") {
    std::vector<uint8_t> data(words.size() * 4);
    if (!words.empty()) std::memcpy(data.data(), words.data(), data.size());
    data.insert(data.end(), bytes.begin(), bytes.end());
    data.push_back(0);  // never a null pointer, even for no bytes
    instance.Panel().SendDspMessage(id, data.data(), static_cast<int32_t>(data.size() - 1));
}

// Every report of the instance's panel, oldest first.
inline std::vector<std::string> PanelReports(const vxhost::Host& host,
                                             const vxhost::Instance& instance) {
    std::vector<std::string> out;
    for (const auto& e : host.GetTranscript().PanelRequests(instance.Id(), HG_SET_TEXT))
        if (e.index == REPORT) out.emplace_back(e.payload.begin(), e.payload.end());
    return out;
}

// The reports that begin with word (its first word), oldest first.
inline std::vector<std::string> PanelReports(const vxhost::Host& host,
                                             const vxhost::Instance& instance,
                                             const std::string& word) {
    std::vector<std::string> out;
    for (const std::string& r : PanelReports(host, instance))
        if (r.compare(0, word.size() + 1, word + " ") == 0) out.push_back(r);
    return out;
}

inline std::string LastReport(const vxhost::Host& host, const vxhost::Instance& instance,
                              const std::string& word) {
    const auto reports = PanelReports(host, instance, word);
    EXPECT_FALSE(reports.empty()) << "no '" << word << "' report";
    return reports.empty() ? std::string() : reports.back();
}

// The report's numbers after its first word.
inline std::vector<int64_t> Numbers(const std::string& report) {
    std::istringstream in(report);
    std::string word;
    in >> word;
    std::vector<int64_t> out;
    int64_t n;
    while (in >> n) out.push_back(n);
    return out;
}

// Panel indices of the "chg" reports, in order.
inline std::vector<int32_t> Changes(const vxhost::Host& host, const vxhost::Instance& instance) {
    std::vector<int32_t> out;
    for (const std::string& r : PanelReports(host, instance, "chg"))
        out.push_back(static_cast<int32_t>(Numbers(r).at(0)));
    return out;
}

}  // namespace paneltest
