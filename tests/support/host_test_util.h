// Helpers shared by the host tests: where the fixtures are, the fixture's
// command protocol (MO_GUI_MESSAGE in, HM_SEND_TO_GUI reports out, read back
// from the transcript). Words and floats of the reports: tests/support/words.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vx_host/vx_host.h"
#include "words.h"

namespace hosttest {

inline std::string FixturePath() { return std::string(VX_FIXTURE_DIR) + "/fixture_module.vxm"; }
inline std::string Fixture2150Path() {
    return std::string(VX_FIXTURE_DIR) + "/fixture_module_2150.vxm";
}

constexpr int32_t Id(const char (&s)[5]) { return int32_t(VX_FOURCC(s[0], s[1], s[2], s[3])); }

// Fixture pins by declaration index.
enum FixturePin { IN, PANEL, OUT, GAIN, MODE, COUNT, FLAG, NAME, MIDI_IN, MIDI_OUT, EXTRA_IN };

// Reports are read with word i, and word i as a float.
using vxtest::FloatAt;
using vxtest::WordAt;

// Sends a fixture command with the given words.
// The data pointer is never null (the fixture copies from it even for 0 bytes).
inline void Command(vxhost::Instance& instance, int32_t id, std::vector<int32_t> words = {}) {
    const int32_t size = int32_t(words.size() * 4);
    words.push_back(0);
    instance.Audio().SendGuiMessage(id, words.data(), size);
}

// The fixture's reports of one kind, oldest first.
inline std::vector<std::vector<uint8_t>> Reports(const vxhost::Host& host,
                                                 const vxhost::Instance& instance, int32_t id) {
    return host.GetTranscript().GuiMessages(instance.Id(), id);
}

// Sends a command and returns the one report it produced (the last of its id).
inline std::vector<uint8_t> Ask(vxhost::Host& host, vxhost::Instance& instance, int32_t id,
                                std::vector<int32_t> words = {}) {
    Command(instance, id, words);
    auto reports = Reports(host, instance, id);
    EXPECT_FALSE(reports.empty()) << "no report";
    return reports.empty() ? std::vector<uint8_t>() : reports.back();
}

// 'pin ' reports (audio-side index, status), in order.
inline std::vector<std::pair<int32_t, int32_t>> PinReports(const vxhost::Host& host,
                                                           const vxhost::Instance& instance) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const auto& r : Reports(host, instance, Id("pin ")))
        out.emplace_back(WordAt(r, 0), WordAt(r, 1));
    return out;
}

// The message of the HostError that f throws, or "" when it throws none.
inline std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vxhost::HostError& e) {
        return e.what();
    }
    return "";
}

// The (offset, frames) of every process call the instance received, in order.
inline std::vector<std::pair<int32_t, int32_t>> ProcessCalls(const vxhost::Host& host,
                                                             const vxhost::Instance& i) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const auto& e : host.GetTranscript().Select(vxhost::EntryKind::Process, i.Id()))
        out.emplace_back(e.offset, e.frames);
    return out;
}

}  // namespace hosttest
