/*
 * Supplies input pins with samples, either from a stored list or from a callback that writes each
 * block. Feed replaces what an instance's pin receives, and Fill then writes the next block into
 * the pin's own buffer. Both share m_entries, where a pin has one entry, and its streaming flag
 * keeps status changes from being queued twice.
 */
#include "vx_host/input_feeds.h"

#include <algorithm>

namespace vxhost {

InputFeeds::Entry& InputFeeds::Start(Instance& instance, int32_t pin, bool started,
                                     int64_t clock) {
    Entry* entry = nullptr;
    for (Entry& e : m_entries)
        if (e.instance == &instance && e.pin == pin) entry = &e;
    // A pin fed again reuses its entry, so two sources never write to the same buffer.
    if (entry == nullptr) {
        m_entries.emplace_back();
        entry = &m_entries.back();
        entry->instance = &instance;
        entry->pin = pin;
    }
    instance.Pin(pin).fed = true;
    // With started false the entry is marked as streaming but no status is queued from here.
    if (!entry->streaming) {
        if (started) m_routing.QueueStatus(instance, pin, ST_STREAMING, clock, nullptr, false);
        entry->streaming = true;
    }
    return *entry;
}

void InputFeeds::Feed(Instance& instance, int32_t pin, std::vector<float> samples, bool started,
                      int64_t clock) {
    Entry& entry = Start(instance, pin, started, clock);
    entry.callback = nullptr;
    entry.samples = std::move(samples);
    entry.position = 0;
}

void InputFeeds::Feed(Instance& instance, int32_t pin, Callback callback, bool started,
                      int64_t clock) {
    Entry& entry = Start(instance, pin, started, clock);
    entry.callback = std::move(callback);
    entry.samples.clear();
    entry.position = 0;
}

void InputFeeds::Fill(int64_t base, int32_t frames) {
    for (Entry& feed : m_entries) {
        HostPin& pin = feed.instance->Pin(feed.pin);
        float* buffer = pin.own_buffer.data();
        const size_t size = pin.own_buffer.size();
        if (feed.callback) {
            feed.callback(static_cast<uint32_t>(base), buffer, frames);
            continue;
        }
        const size_t available = feed.samples.size() - feed.position;
        const size_t n = std::min(available, static_cast<size_t>(frames));
        std::copy(feed.samples.begin() + feed.position, feed.samples.begin() + feed.position + n,
                  buffer);
        // Silence fills the whole rest of the buffer, beyond frames too, so no old samples remain.
        std::fill(buffer + n, buffer + size, 0.0f);
        feed.position += n;
        if (feed.streaming && feed.position >= feed.samples.size()) {
            // Static from the sample after the last one.
            feed.streaming = false;
            // With 100 samples and blocks of 64 from clock 0, the second block copies 36 and the
            // pin turns static at 64 + 36 = 100.
            m_routing.QueueStatus(*feed.instance, feed.pin, ST_STATIC,
                                  base + static_cast<int64_t>(n), nullptr, false);
        }
    }
}

}  // namespace vxhost
