// libFuzzer target: a patch file of any bytes, read by LoadPatch from a
// file in a temporary folder. It must either give a Patch whose fields lie
// in the ranges the format states, or throw ToolError with a one-line
// message that starts with the file's path; any other exception, a crash or
// undefined behaviour is a finding.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_check.h"
#include "fuzz_scratch_file.h"
#include "patch_file.h"
#include "tool_error.h"

namespace {

// The cast matters where char is signed: byte 0xC3 of a UTF-8 letter would be negative there and
// pass for a control character. Cast, it is 195 and is let through.
bool HasControl(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

// The instance may hold no dot, so the first dot of "instance.pin" always ends it; the pin itself
// may hold more.
void CheckPinName(const std::string& instance, const std::string& pin) {
    FUZZ_CHECK(!instance.empty() && !pin.empty());
    FUZZ_CHECK(instance.find('.') == std::string::npos);
    FUZZ_CHECK(!HasControl(instance) && !HasControl(pin));
}

void CheckPatch(const vxtool::Patch& p) {
    using vxtool::InputSource;
    // 2^53: up to here a double holds every whole number exactly.
    constexpr int64_t kMaxWhole = int64_t(1) << 53;
    FUZZ_CHECK(p.path == fuzz::ScratchPath() && p.folder == fuzz::ScratchFolder());
    FUZZ_CHECK(p.sample_rate >= 1 && p.sample_rate <= 1000000);
    FUZZ_CHECK(p.block_size >= 1 && p.block_size <= 65536);
    FUZZ_CHECK(p.length >= 1 && p.length <= kMaxWhole);
    FUZZ_CHECK(!p.instances.empty());
    for (const vxtool::PatchInstance& i : p.instances) {
        FUZZ_CHECK(!i.module.empty() && i.module.find('\0') == std::string::npos);
        FUZZ_CHECK(!HasControl(i.name));
        for (const auto* settings : {&i.pins, &i.panel})
            for (const vxtool::PinSetting& s : *settings) {
                FUZZ_CHECK(!HasControl(s.pin));
                // Only NUL is ruled out here, so a text may hold line feeds, unlike the names
                // above.
                FUZZ_CHECK(s.text.find('\0') == std::string::npos);
            }
    }
    // Each place must carry the wire's own index, so a dropped or reordered wire shows.
    for (size_t w = 0; w < p.wires.size(); ++w)
        FUZZ_CHECK(p.wires[w].place == "wires[" + std::to_string(w) + "]");
    for (const vxtool::PatchInput& in : p.inputs) {
        CheckPinName(in.instance, in.pin);
        const InputSource& s = in.source;
        switch (s.kind) {
        case InputSource::Kind::Wav: FUZZ_CHECK(!s.wav.empty()); break;
        case InputSource::Kind::Midi: FUZZ_CHECK(!s.midi.empty()); break;
        case InputSource::Kind::Saw:
            // NaN fails these comparisons too, and FLT_MAX keeps the value finite when narrowed to
            // float.
            FUZZ_CHECK(s.hz > 0.0 && s.hz <= FLT_MAX);
            FUZZ_CHECK(std::fabs(s.volts) <= FLT_MAX);
            break;
        case InputSource::Kind::Noise:
            FUZZ_CHECK(std::fabs(s.volts) <= FLT_MAX);
            FUZZ_CHECK(s.seed <= uint64_t(kMaxWhole));
            break;
        }
    }
    // Either list may be empty, but not both.
    FUZZ_CHECK(!p.records.empty() || !p.print_panel.empty());
    for (const auto* list : {&p.records, &p.print_panel})
        for (const vxtool::PatchRecord& r : *list) CheckPinName(r.instance, r.pin);
}

}  // namespace

// libFuzzer calls this once before the first input, so the scratch path exists by then.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MakeScratchFile("fuzz_patch_file_", "patch.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz::WriteScratchFile(data, size);
    // Only ToolError is caught; anything else leaves the function and stops the fuzzer.
    try {
        CheckPatch(vxtool::LoadPatch(path));
    } catch (const vxtool::ToolError& e) {
        const std::string message = e.what();
        // The 2 covers the colon and space: a 10-character path compares 12 characters, and a
        // shorter message simply differs.
        FUZZ_CHECK(message.compare(0, path.size() + 2, path + ": ") == 0);
        FUZZ_CHECK(message.find('\n') == std::string::npos);
    }
    return 0;
}
