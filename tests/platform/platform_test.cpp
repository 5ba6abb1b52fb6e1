// The platform layer on its own: code-page conversion, the system
// directory, message boxes, loaded executables and rectangle drawing.
#include "vx_platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

// Each row converts into a buffer prefilled with '#', so a missing terminator or a write beyond
// dst_size shows up as a wrong byte.
TEST(Platform, WideToCodePageMapsBoundsAndTerminates) {
    const struct {
        const char* name;
        std::u16string text;
        int32_t units;     // -1: up to the zero
        // Counts the terminator too: with 4, "abcdef" leaves room for three characters and the
        // zero.
        int32_t dst_size;
        std::string expected;
    } cases[] = {
        {"ASCII passes", u"Saw,Square", -1, 64, "Saw,Square"},
        {"Latin-1 keeps its byte", u"\u00e9t\u00e9 \u00b0", -1, 64, "\xe9t\xe9 \xb0"},
        // Windows-1252 puts these in 0x80..0x9F.
        {"euro, dashes, quotes", u"\u20ac\u2013\u2014\u201c\u201d\u0152", -1, 64,
         "\x80\x96\x97\x93\x94\x8c"},
        {"C1 control without a character", u"\u0081", -1, 64, "?"},
        {"outside the code page", u"\u4e2d\u03a9", -1, 64, "??"},
        {"a surrogate pair is one character", u"a\U0001F600b", -1, 64, "a?b"},
        {"cut to the buffer, terminated", u"abcdef", -1, 4, "abc"},
        {"a one-byte buffer holds the terminator", u"abc", -1, 1, ""},
        {"explicit length stops early", u"abcdef", 2, 64, "ab"},
        {"explicit length reads past zeros", std::u16string(u"a\0b", 3), 3, 64,
         std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> out(static_cast<size_t>(c.dst_size) + 1, '#');
        const int32_t n = vxp::WideToCodePage(c.text.c_str(), c.units, out.data(), c.dst_size);
        // n leaves out the terminator. Building the string from n keeps the zero inside "a\0b",
        // where reading it as a C string would stop after "a".
        EXPECT_EQ(std::string(out.data(), static_cast<size_t>(n)), c.expected);
        EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
        EXPECT_EQ(out[static_cast<size_t>(c.dst_size)], '#') << "nothing past the buffer";
    }
    // With size 0 not even the terminator fits, so a null destination is accepted and the count is
    // 0.
    EXPECT_EQ(vxp::WideToCodePage(u"abc", -1, nullptr, 0), 0);
}

TEST(Platform, SystemDirectoryIsBoundedAndDefaultsToTheUserCache) {
    vxp::SetSystemDirectory("/srv/cache");
    char big[64];
    // On success the result is the length without the terminator, 10 for "/srv/cache".
    EXPECT_EQ(vxp::GetSystemDirectory(big, sizeof big), 10u);
    EXPECT_STREQ(big, "/srv/cache");
    char small[8] = "xxxxxxx";
    // On failure the result includes the terminator, 10 + 1 = 11. Being larger than the 8 bytes
    // offered, it tells the caller that nothing was copied.
    EXPECT_EQ(vxp::GetSystemDirectory(small, sizeof small), 11u) << "the size it needs";
    EXPECT_STREQ(small, "");

    // An inherited value would be used in place of the cache folder expected below.
    unsetenv("VX_SYSTEM_DIR");
    setenv("XDG_CACHE_HOME", "/home/u/.cache", 1);
    vxp::SetSystemDirectory("");
    EXPECT_EQ(vxp::SystemDirectory(), "/home/u/.cache/vantorix");
}

TEST(Platform, SystemDirectoryFromTheEnvironmentUnlessTheHostSetOne) {
    const vxtest::TempDir dir("vx-platform-");
    // Two levels below the new temporary folder, so the stat below succeeds only if the parent is
    // created as well.
    const std::string chosen = dir / "nested/system";
    setenv("VX_SYSTEM_DIR", chosen.c_str(), 1);
    vxp::SetSystemDirectory("");
    char buffer[300];
    EXPECT_EQ(vxp::GetSystemDirectory(buffer, sizeof buffer), chosen.size());
    EXPECT_EQ(std::string(buffer), chosen);
    struct stat info;
    EXPECT_EQ(stat(chosen.c_str(), &info), 0) << "the default directory is created";

    // VX_SYSTEM_DIR is still set here, which is what makes this a test of precedence.
    vxp::SetSystemDirectory("/srv/host-owned");
    EXPECT_EQ(vxp::SystemDirectory(), "/srv/host-owned") << "the host's directory wins";
    vxp::SetSystemDirectory("");
    // The environment belongs to the whole process, so a value left behind would reach later
    // tests.
    unsetenv("VX_SYSTEM_DIR");
}

// Global because the sink is a plain function and is installed with a null context.
std::vector<std::string> g_messages;
void Collect(void*, const char* text, const char* caption) {
    g_messages.push_back(std::string(caption) + ": " + text);
}

TEST(Platform, MessageBoxesReachTheInstalledSinkAndAnswerOk) {
    vxp::SetMessageSink(&Collect, nullptr);
    EXPECT_EQ(vxp::MessageBox("tables written", "Notice"), 1);
    // Removes Collect, so the second box must not add to g_messages; the final comparison expects
    // the first message alone.
    vxp::SetMessageSink(nullptr, nullptr);
    EXPECT_EQ(vxp::MessageBox("to standard error", "Notice"), 1);
    EXPECT_EQ(g_messages, std::vector<std::string>{"Notice: tables written"});
}

TEST(Platform, LoadedExecutablesAreComparedWithoutCase) {
    vxp::ClearLoadedExecutables();
    vxp::RegisterLoadedExecutable("Vantorix.exe");
    EXPECT_TRUE(vxp::IsExecutableLoaded("VANTORIX.EXE"));
    // Only case is ignored: a shortened form of the name is a different name.
    EXPECT_FALSE(vxp::IsExecutableLoaded("VANTOR~1.exe"));
    EXPECT_FALSE(vxp::IsExecutableLoaded(nullptr));
    vxp::ClearLoadedExecutables();
    EXPECT_FALSE(vxp::IsExecutableLoaded("Vantorix.exe"));
}

TEST(Platform, FillRectPaintsTheClippedRectangleOnly) {
    std::vector<uint32_t> pixels(4 * 3, 0u);
    vxp::Canvas canvas{pixels.data(), 4, 3};
    vxp::RegisterCanvas(7, &canvas);
    // The lowest and third bytes are equal, so the expected pixels hold whether or not red and
    // blue are swapped on the way.
    const vxp::Brush brush = vxp::CreateSolidBrush(0x00FF00FF);
    // Reaches past the right and bottom edges: clipped to columns 2..3, rows 1..2.
    EXPECT_TRUE(vxp::FillRect(7, vxp::Rect{2, 1, 10, 10}, brush));
    // Row by row, four pixels each: column x of row y is element 4 * y + x, so painting starts at
    // 4 * 1 + 2 = 6.
    const std::vector<uint32_t> expected = {
        0, 0, 0,          0,           //
        0, 0, 0x00FF00FF, 0x00FF00FF,  //
        0, 0, 0x00FF00FF, 0x00FF00FF,
    };
    EXPECT_EQ(pixels, expected);
    EXPECT_FALSE(vxp::FillRect(8, vxp::Rect{0, 0, 1, 1}, brush)) << "unknown canvas";
    vxp::DeleteBrush(brush);
    EXPECT_FALSE(vxp::FillRect(7, vxp::Rect{0, 0, 1, 1}, brush)) << "deleted brush";
    // The canvas is a local, so its pointer must not stay registered after the test returns.
    vxp::RegisterCanvas(7, nullptr);
    // Both refused fills covered this pixel, so it would show a write made despite the false
    // result.
    EXPECT_EQ(pixels[0], 0u);
}

}  // namespace
