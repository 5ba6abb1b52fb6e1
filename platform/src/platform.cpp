/*
 * Keeps the answers the host installs and serves them to modules, all from one process-wide state
 * object that is built on first use. Setters change that state and the service calls look it up at
 * the moment of the call, so a host has to install an answer before a module asks for it.
 * Directories fall back to environment variables and messages to standard error. Text conversion
 * alone uses no shared state.
 */
#include "vx_platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <strings.h>
#include <sys/stat.h>

namespace vxp {

namespace {

struct State {
    std::string system_directory;
    MessageSink sink = nullptr;
    void* sink_context = nullptr;
    std::set<std::string> executables;  // lower case
    // The canvases are not owned: a registered Canvas must stay alive until it is removed or
    // replaced, since FillRect follows the pointer at each call.
    std::map<int32_t, Canvas*> canvases;
    std::map<Brush, uint32_t> brushes;
    // Starts at 1, so the first handles given out are nonzero.
    Brush next_brush = 1;
};

State& state() {
    static State s;
    return s;
}

// An empty variable counts as unset. VX_SYSTEM_DIR is used as it stands, while the other two get a
// suffix: XDG_CACHE_HOME=/x gives /x/vantorix.
std::string DefaultCacheDirectory() {
    const char* chosen = std::getenv("VX_SYSTEM_DIR");
    if (chosen && *chosen) return chosen;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/vantorix";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.cache/vantorix";
    return "/tmp/vantorix";
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Windows-1252 assigns these code points to bytes 0x80..0x9F; 0 marks the
// five bytes it leaves unassigned.
const char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The index in the table is the offset from byte 0x80: 0x2122 stands at index 25 and becomes 0x99.
char ToCodePage(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

std::string SystemDirectory() {
    const State& s = state();
    return s.system_directory.empty() ? DefaultCacheDirectory() : s.system_directory;
}

void SetSystemDirectory(const std::string& path) { state().system_directory = path; }

// Creates the directory and its parents where missing (best effort): the
// system directory a module is told of exists, as it always does on the
// platform this stands in for.
static void MakeDirectories(const std::string& dir) {
    // The search starts at 1 to skip a leading slash: "/a/b" makes "/a", then "/a/b". At npos,
    // substr yields the whole path, so the last part is made before the loop ends. An existing
    // directory merely makes mkdir fail, which is ignored.
    for (size_t slash = dir.find('/', 1); ; slash = dir.find('/', slash + 1)) {
        mkdir(dir.substr(0, slash).c_str(), 0755);
        if (slash == std::string::npos) break;
    }
}

uint32_t GetSystemDirectory(char* buffer, uint32_t size) {
    const std::string dir = SystemDirectory();
    // A directory the host installed is the host's business.
    if (state().system_directory.empty()) MakeDirectories(dir);
    if (buffer == nullptr || size == 0) return static_cast<uint32_t>(dir.size() + 1);
    // A 10-character path needs size 11. Success returns 10 and a short buffer 11 or more, so a
    // result below size means the text was copied.
    if (dir.size() + 1 > size) {
        buffer[0] = '\0';
        return static_cast<uint32_t>(dir.size() + 1);
    }
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<uint32_t>(dir.size());
}

int32_t MessageBox(const char* text, const char* caption) {
    const State& s = state();
    if (s.sink) {
        s.sink(s.sink_context, text ? text : "", caption ? caption : "");
    } else {
        std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    }
    return 1;
}

void SetMessageSink(MessageSink sink, void* context) {
    state().sink = sink;
    state().sink_context = context;
}

int32_t WideToCodePage(const char16_t* src, int32_t src_units, char* dst, int32_t dst_size) {
    if (dst == nullptr || dst_size <= 0) return 0;
    int32_t written = 0;
    for (int32_t i = 0; src != nullptr && (src_units < 0 || i < src_units); ++i) {
        const char16_t c = src[i];
        if (src_units < 0 && c == 0) break;
        // Keeps one byte for the terminator: a dst_size of 4 holds three characters.
        if (written + 1 >= dst_size) break;
        // A surrogate pair is one character the code page cannot hold.
        if (c >= 0xD800 && c <= 0xDBFF && (src_units < 0 || i + 1 < src_units) &&
            src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
            // Skips the low half, so the pair yields a single '?'.
            ++i;
        }
        dst[written++] = ToCodePage(c);
    }
    dst[written] = '\0';
    return written;
}

bool IsExecutableLoaded(const char* name) {
    if (name == nullptr) return false;
    return state().executables.count(Lower(name)) != 0;
}

void RegisterLoadedExecutable(const std::string& name) { state().executables.insert(Lower(name)); }

void ClearLoadedExecutables() { state().executables.clear(); }

void RegisterCanvas(int32_t device_context, Canvas* canvas) {
    if (canvas) {
        state().canvases[device_context] = canvas;
    } else {
        state().canvases.erase(device_context);
    }
}

Brush CreateSolidBrush(uint32_t colour) {
    State& s = state();
    // Numbers are not reused after DeleteBrush, so a stale handle does not pick up a later brush's
    // colour.
    const Brush b = s.next_brush++;
    s.brushes[b] = colour;
    return b;
}

void DeleteBrush(Brush brush) { state().brushes.erase(brush); }

bool FillRect(int32_t device_context, const Rect& rect, Brush brush) {
    State& s = state();
    const auto c = s.canvases.find(device_context);
    const auto b = s.brushes.find(brush);
    if (c == s.canvases.end() || b == s.brushes.end() || c->second->pixels == nullptr) return false;
    const Canvas& canvas = *c->second;
    // Clipping keeps the writes inside the pixels: left -5 and right 10 on a canvas 8 wide fill
    // columns 0 to 7. A rectangle wholly outside runs no loop and still returns true.
    const int32_t left = std::max(rect.left, 0), right = std::min(rect.right, canvas.width);
    const int32_t top = std::max(rect.top, 0), bottom = std::min(rect.bottom, canvas.height);
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) canvas.pixels[y * canvas.width + x] = b->second;
    }
    return true;
}

}  // namespace vxp
