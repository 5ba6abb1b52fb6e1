// The size of a patch file: one above 16 MiB is refused before it is read,
// one of exactly 16 MiB is read, and running out of memory while a patch is
// read ends in the tool's one error line, exit status 1 (never in an abort).
// (patch_memory_test.cpp fails each allocation of the reader in turn.)
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tool_harness.h"

namespace tooltest {
namespace {

namespace fs = std::filesystem;

constexpr uintmax_t kLimit = uintmax_t(16) * 1024 * 1024;  // 16 MiB

std::string FixturePatch() {
    return R"({"length": {"samples": 64}, "instances": {"f": {"module": ")" + FixturePath() +
           R"("}}, "record": ["f.Out"]})";
}

// Above the limit, the file is not read: a sparse file, its bytes never
// written, is refused as fast as a small one. Sizes beyond 4 GiB need 64-bit
// file sizes in this 32-bit tool.
TEST(ToolPatchSize, FileAboveTheLimitIsRefusedBeforeItIsRead) {
    const uintmax_t sizes[] = {kLimit + 1, uintmax_t(1) << 30, (uintmax_t(5) << 30) + 3};
    for (uintmax_t size : sizes) {
        TempDir dir;
        const std::string patch = dir / "big.json";
        WriteText(patch, FixturePatch());
        fs::resize_file(patch, size);
        const ToolResult r = RunTool({"render", patch, "-o", dir / "out"});
        EXPECT_EQ(r.exit_code, 1) << size;
        EXPECT_EQ(r.err, "error: " + patch + ": " + std::to_string(size) +
                             " bytes, more than a patch file may hold (16 MiB, 16777216 bytes)\n");
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"big.json"}) << size;
    }
}

TEST(ToolPatchSize, FileOfExactlyTheLimitIsRead) {
    TempDir dir;
    std::string text = FixturePatch();
    text.append(kLimit - text.size() - 1, ' ');
    text += '\n';
    ASSERT_EQ(text.size(), kLimit);
    WriteText(dir / "padded.json", text);
    const ToolResult r = RunTool({"render", dir / "padded.json", "-o", dir / "out"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + (dir / "out/f.Out.wav") + "\n");
}

// 16 MiB of empty lists ("[],[],...") take about 200 MB once read; in a
// 128 MiB address space the reader runs out of memory halfway through them.
// Freeing what it built must not need memory itself (a reader that freed
// them through nlohmann's own destructor aborted here, status 134).
TEST(ToolPatchSize, RunningOutOfMemoryWhileReadingIsOneErrorLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the limit";
#endif
    TempDir dir;
    const std::string head = R"({"length": {"samples": 64}, "x": [[])";
    std::string text = head;
    text.reserve(kLimit);
    while (text.size() + 3 + 2 <= kLimit) text += ",[]";
    text += "]}";
    WriteText(dir / "lists.json", text);
    RunOptions options;
    options.address_space_limit = size_t(128) << 20;
    const ToolResult r = RunTool({"render", dir / "lists.json", "-o", dir / "out"}, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "error: " + (dir / "lists.json") + ": out of memory while reading the patch\n");
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace tooltest
