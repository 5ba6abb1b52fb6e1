// What fills the audio inputs the host's user feeds: samples until they run
// out, or a callback for every block, which never ends. An input streams
// (ST_STREAMING) while fed and is told ST_STATIC at the clock after its last
// sample; a feed replaces the input's previous one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "vx_host/instance.h"
#include "vx_host/routing.h"

namespace vxhost {

class InputFeeds {
public:
    using Callback = std::function<void(uint32_t clock, float* buffer, int32_t frames)>;

    explicit InputFeeds(Routing& routing) : m_routing(routing) {}

    // Samples (1.0 = 10 V) from the next block on; started: whether the
    // patch runs already (before, Start announces the streaming input).
    void Feed(Instance& instance, int32_t pin, std::vector<float> samples, bool started,
              int64_t clock);
    void Feed(Instance& instance, int32_t pin, Callback callback, bool started, int64_t clock);
    // Fills every fed input's buffer for the block of frames samples whose
    // first sample has clock base.
    void Fill(int64_t base, int32_t frames);

private:
    struct Entry {
        Instance* instance = nullptr;
        int32_t pin = -1;
        Callback callback;
        std::vector<float> samples;
        size_t position = 0;
        // The input streams: it was told ST_STREAMING (or will be, at the
        // start) and not ST_STATIC since.
        bool streaming = false;
    };
    // The input's entry, made on first use; ST_STREAMING at clock unless it
    // streams already.
    Entry& Start(Instance& instance, int32_t pin, bool started, int64_t clock);

    Routing& m_routing;
    std::vector<Entry> m_entries;
};

}  // namespace vxhost
