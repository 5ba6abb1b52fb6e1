// Time: the instance's event queue and its block loop, and the host's block.
//
// Each instance processes a whole block before the next instance in the
// processing order starts. Within its block it repeats: deliver every event
// due at the current position (HM_SAMPLE_CLOCK answering the event's stamp),
// then call process from the position up to the next event's clock (or the
// block's end). Events a module adds while processing, and events that
// instances earlier in the order send it (statuses, MIDI), cut the remaining
// stretches of its block. An event whose clock lies in a stretch already
// processed is delivered at the next boundary, its time stamp raised to it.
#include <algorithm>

#include "vx_host/audio_side.h"
#include "vx_host/error.h"
#include "vx_host/host.h"
#include "vx_host/instance.h"
#include "vx_host/values.h"

namespace vxhost {

void AudioSide::SetIdleClock(int64_t clock) {
    m_now = clock;
    m_buffer_base = clock;
}

void AudioSide::Queue(QueuedEvent event) {
    event.event.time_stamp = static_cast<uint32_t>(event.when);
    m_queue.Push(std::move(event));
}

void AudioSide::Deliver(QueuedEvent& q, int64_t at) {
    m_now = at;
    if (q.action) {
        q.action();
        return;
    }
    if (m_record == nullptr) return;
    VxEvent e = q.event;
    e.time_stamp = static_cast<uint32_t>(at);  // raised when it came late
    if (q.pin >= 0) {
        HostPin& pin = m_owner.Pin(q.pin);
        if (q.has_new_value) StoreValue(pin, q.new_value);
        if (q.refill_buffer && pin.buffer != nullptr && pin.sources.empty()) {
            const int64_t from = std::max<int64_t>(0, at - m_buffer_base);
            const float sample = static_cast<float>(SampleFromVolts(pin.value.number));
            for (size_t i = static_cast<size_t>(std::min<int64_t>(from, pin.own_buffer.size()));
                 i < pin.own_buffer.size(); ++i)
                pin.own_buffer[i] = sample;
        }
        // An input's current value goes into its variable before every status.
        WriteVariable(pin);
        if (e.type == ET_PIN_UPDATE) pin.status = e.data1;
    }
    m_asleep = false;
    HandOver(e, e.time_stamp);
}

void AudioSide::DeliverDue(int64_t at) {
    int32_t count = 0;
    while (!m_queue.Empty() && m_queue.Front().when <= at) {
        QueuedEvent q = m_queue.Pop();
        Deliver(q, at);
        if (++count > m_config.max_events_per_clock) {
            throw HostError("instance '" + m_owner.Name() + "': more than " +
                            std::to_string(m_config.max_events_per_clock) +
                            " events at clock " + std::to_string(static_cast<uint32_t>(at)));
        }
    }
}

void AudioSide::RunBlock(int64_t base, int32_t frames) {
    if (m_record == nullptr || !m_open) return;
    m_buffer_base = base;
    int32_t position = 0;
    while (position < frames) {
        DeliverDue(base + position);
        if (m_record == nullptr) return;
        int32_t end = frames;
        if (!m_queue.Empty() && m_queue.Front().when < base + frames)
            end = static_cast<int32_t>(m_queue.Front().when - base);
        if (!m_asleep) {
            m_now = base + position;
            CallProcess(position, end - position);
        }
        position = end;
    }
    m_now = base + frames;
}

// ---- Host ---------------------------------------------------------------

void Host::QueueStatus(Instance& instance, int32_t pin, int32_t status, int64_t when,
                       const PinValue* value, bool refill) {
    HostPin& p = instance.Pin(pin);
    if (!p.info.HasAudioSide()) {
        // No audio-side pin to tell; the value is kept (for the panel side).
        if (value != nullptr) StoreValue(p, *value);
        WriteVariable(p);
        return;
    }
    QueuedEvent q;
    q.when = when;
    q.event.type = ET_PIN_UPDATE;
    q.event.data1 = status;
    q.event.ptr = p.info.audio_index;
    q.pin = pin;
    if (value != nullptr) {
        q.has_new_value = true;
        q.new_value = *value;
    }
    q.refill_buffer = refill;
    instance.Audio().Queue(std::move(q));
}

void Host::QueueMidi(Instance& instance, int32_t pin, int32_t message, int64_t when) {
    QueuedEvent q;
    q.when = when;
    q.event.type = ET_MIDI;
    q.event.data1 = message;
    // OnMidiMessage's 16-bit value: the audio-side index of the input.
    q.event.data2 = instance.Pin(pin).info.audio_index & 0xFFFF;
    instance.Audio().Queue(std::move(q));
}

void Host::FillFeeds(int64_t base, int32_t frames) {
    // An unconnected input holds its value in every sample; a value that
    // changed inside the last block filled only the rest of that block.
    for (Instance* instance : m_order) {
        for (int32_t p = 0; p < static_cast<int32_t>(instance->Pins().size()); ++p) {
            HostPin& pin = instance->Pin(p);
            if (!pin.info.IsAudio() || !pin.info.IsInput() || pin.fed || !pin.sources.empty())
                continue;
            std::fill(pin.own_buffer.begin(), pin.own_buffer.end(), static_cast<float>(SampleFromVolts(pin.value.number)));
        }
    }
    for (Feed& feed : m_feeds) {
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
        std::fill(buffer + n, buffer + size, 0.0f);
        feed.position += n;
        if (feed.streaming && feed.position >= feed.samples.size()) {
            feed.streaming = false;
            QueueStatus(*feed.instance, feed.pin, ST_STATIC, base + static_cast<int64_t>(n),
                        nullptr, false);
        }
    }
}

void Host::RunBlock(int32_t frames) {
    if (frames == 0) frames = m_config.block_size;
    if (frames < 0 || frames > m_config.block_size)
        throw HostError("run: block of " + std::to_string(frames) + " frames (block size " +
                        std::to_string(m_config.block_size) + ")");
    Start();
    const int64_t base = m_clock;
    FillFeeds(base, frames);
    for (Instance* instance : m_order) instance->Audio().RunBlock(base, frames);
    m_clock = base + frames;
    for (auto& instance : m_instances) instance->Audio().SetIdleClock(m_clock);
    for (Recording& r : m_recordings) {
        const float* buffer = r.instance->Pin(r.pin).buffer;
        if (buffer != nullptr) r.samples.insert(r.samples.end(), buffer, buffer + frames);
    }
    DeliverPanelMail();
}

void Host::Run(int64_t frames) {
    Start();
    while (frames > 0) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, m_config.block_size));
        RunBlock(n);
        frames -= n;
    }
}

}  // namespace vxhost
