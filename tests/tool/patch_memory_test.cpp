// Reading a patch when memory runs out, at any point: each allocation that
// LoadPatch makes is failed in turn, with every allocation after it, as when
// memory is exhausted. Each time LoadPatch must end by throwing (the
// "out of memory" error, or std::bad_alloc when even the message cannot be
// made), never by ending the program, as an exception thrown inside a
// destructor while another unwinds would. A test program of its own: it
// replaces the global operator new.
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "patch_file.h"
#include "temp_dir.h"
#include "tool_error.h"

namespace {

// How many more allocations succeed; -1: all do.
std::atomic<long> g_allowed{-1};
std::atomic<long> g_made{0};

}  // namespace

void* operator new(std::size_t size) {
    long allowed = g_allowed.load();
    if (allowed == 0) throw std::bad_alloc();
    if (allowed > 0) g_allowed.store(allowed - 1);
    ++g_made;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vxtool {
namespace {

// Every part of the format, nested containers among them, so that memory
// runs out while the document is half built, when it is whole, and while
// the patch is taken from it.
constexpr const char* kPatch = R"({
  "sample_rate": 48000, "block_size": 32, "length": {"seconds": 0.5},
  "instances": {
    "osc": {"module": "wave_osc.vxm", "pins": {"Pitch": 3.5, "Waveform": "Saw"}},
    "filter with a long name": {"module": "state_variable_filter.vxm",
                                "pins": {"Resolution": 2, "Pitch scale": true},
                                "panel": {"Cutoff": "1 kHz"}}
  },
  "wires": [["osc.Audio Out", "filter with a long name.Signal"],
            ["osc.Audio Out", "filter with a long name.Pitch"]],
  "inputs": {"osc.Sync": {"saw": {"hz": 2.5, "volts": 5}},
             "osc.Phase": {"noise": {"volts": 1, "seed": 7}}},
  "record": ["filter with a long name.Low pass", "osc.Audio Out"],
  "print_panel": ["filter with a long name.Cutoff"],
  "output": "renders/a folder of its own"
})";

TEST(ToolPatchMemory, RunningOutAnywhereWhileReadingEndsInAnError) {
    vxtest::TempDir dir;
    const std::string path = dir / "patch.json";
    std::ofstream(path) << kPatch;

    g_made = 0;
    const Patch whole = LoadPatch(path);
    const long needed = g_made;
    ASSERT_EQ(whole.instances.size(), 2u);
    ASSERT_GT(needed, 50) << "the patch should need many allocations";

    for (long n = 0; n <= needed; ++n) {
        g_allowed = n;
        std::string outcome;
        try {
            LoadPatch(path);
            outcome = "read";
        } catch (const ToolError& e) {
            g_allowed = -1;
            outcome = e.what();
        } catch (const std::bad_alloc&) {
            outcome = "bad_alloc";
        }
        g_allowed = -1;
        if (n < needed) {
            if (outcome != "bad_alloc")
                EXPECT_EQ(outcome, path + ": out of memory while reading the patch")
                    << "allocation " << n << " failed";
        } else {
            EXPECT_EQ(outcome, "read");
        }
    }
}

}  // namespace
}  // namespace vxtool
