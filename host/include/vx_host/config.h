// Settings of a host and of the instances it creates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxhost {

// HM_HOST_VENDOR carries no size: the host writes at most this many bytes,
// terminator included (so at most 63 characters of the vendor text).
constexpr int32_t kVendorTextSize = 64;

struct HostConfig {
    float sample_rate = 44100.0f;  // MO_SET_SAMPLE_RATE, sent before MO_OPEN
    int32_t block_size = 64;       // MO_SET_BLOCK_SIZE; samples per pin buffer
    int32_t host_version = 96000;  // HM_HOST_VERSION
    std::string vendor = "Vantorix";  // HM_HOST_VENDOR (cut to kVendorTextSize - 1)
    // Where HM_PIN_FILE_PATH resolves a relative file name; empty: the
    // working directory at the time of the request.
    std::string file_directory;
    uint32_t start_clock = 0;  // the sample clock of the first block
    bool record_transcript = true;  // switch off for long renders and benchmarks
    // A module that keeps scheduling events at one clock is stopped with a
    // HostError after this many deliveries at that clock.
    int32_t max_events_per_clock = 100000;
    // Events waiting for one instance. One more is a HostError naming the
    // instance that sent it (a module adding events, or the source of a
    // status or MIDI flood).
    int32_t max_pending_events = 100000;
    // An outside action (a panel value set, an idle tick, ...) whose
    // GO_PIN_CHANGED deliveries pass this bound stops with a HostError
    // "echo loop" (panel_post.h).
    int32_t max_panel_notifications = 4096;
    // The platform's system directory, where modules keep cached files;
    // empty: a per-user cache directory.
    std::string cache_directory;
    // Executables the platform reports as loaded in the process: this host
    // stands in for them.
    std::vector<std::string> loaded_executables = {"Vantorix.exe"};
    // Message boxes are kept (Host::Messages) and, when this is set, also
    // printed on standard error.
    bool print_messages = true;
    // Denormal numbers flushed to zero (MXCSR FTZ and DAZ) during every
    // process call, as audio hosts do; the caller's MXCSR is restored
    // exactly afterwards. Off, exact tests see the modules' own arithmetic.
    bool flush_denormals = false;
    // HM_SLEEP stops process calls until the instance's next event. Off, the
    // host keeps calling process after a module asked to sleep (some hosts
    // do), so that modules are driven both ways.
    bool honour_sleep = true;
};

struct InstanceOptions {
    // How many times an IO_REPEATING last pin is repeated (HM_PIN_COUNT then
    // counts them). Ignored when the last declared pin does not repeat.
    int32_t repeat_count = 0;
};

}  // namespace vxhost
