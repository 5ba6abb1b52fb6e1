// The host facade: instances, values, audio in and out, events, start.
#include "vx_host/host.h"

#include "vx_platform/platform.h"

#include <climits>
#include <cstdlib>

#include "vx_host/pin_store.h"
#include "vx_host/values.h"

namespace vxhost {

Host::Host(HostConfig config) : m_config(std::move(config)), m_post(m_config) {
    if (m_config.block_size <= 0)
        throw HostError("host: block size " + std::to_string(m_config.block_size));
    if (!(m_config.sample_rate > 0.0f)) throw HostError("host: sample rate must be positive");
    m_transcript.SetEnabled(m_config.record_transcript);
    m_clock = m_config.start_clock;
    InstallPlatform();
}

Host::~Host() {
    try {
        CloseAll();
    } catch (...) {
    }
    while (!m_instances.empty()) m_instances.pop_back();
    ReleasePlatform();
}

void Host::CloseAll() {
    for (auto it = m_instances.rbegin(); it != m_instances.rend(); ++it) (*it)->Panel().Close();
    for (auto it = m_instances.rbegin(); it != m_instances.rend(); ++it) (*it)->Audio().Close();
}

std::shared_ptr<Library> Host::LoadLibrary(const std::string& path) {
    char resolved[PATH_MAX];
    const std::string key = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    if (auto existing = m_libraries[key].lock()) return existing;
    std::shared_ptr<Library> library = Library::Load(path);
    m_libraries[key] = library;
    return library;
}

Instance& Host::AddInstance(const std::string& path, const std::string& name,
                            const InstanceOptions& options) {
    if (m_started) throw HostError("instance '" + name + "': added after the patch started");
    if (name.empty() || name.find('.') != std::string::npos)
        throw HostError("instance '" + name + "': a name must be non-empty and without '.'");
    if (FindInstance(name) != nullptr) throw HostError("instance '" + name + "': name taken");
    std::shared_ptr<Library> library = LoadLibrary(path);
    m_instances.push_back(std::make_unique<Instance>(m_next_id++, name, std::move(library),
                                                     m_config, m_transcript, m_post,
                                                     static_cast<Router&>(*this), options));
    return *m_instances.back();
}

Instance* Host::FindInstance(const std::string& name) {
    for (auto& instance : m_instances)
        if (instance->Name() == name) return instance.get();
    return nullptr;
}

Instance& Host::GetInstance(const std::string& name) {
    Instance* instance = FindInstance(name);
    if (instance == nullptr) throw HostError("instance '" + name + "': no such instance");
    return *instance;
}

std::vector<Instance*> Host::Instances() const {
    std::vector<Instance*> out;
    for (auto& instance : m_instances) out.push_back(instance.get());
    return out;
}

void Host::CloseInstance(const std::string& name) {
    Instance& instance = GetInstance(name);
    instance.Panel().Close();
    instance.Audio().Close();
}

std::string Host::PinPlace(const Instance& instance, int32_t pin) const {
    return instance.Name() + "." + instance.Pin(pin).info.name;
}

const HostPin& Host::GetPin(const std::string& instance, const std::string& pin) {
    auto [i, p] = Resolve(instance, pin, "pin");
    return i->Pin(p);
}

void Host::SetPinValue(const std::string& instance, const std::string& pin,
                       const std::string& text) {
    auto [i, p] = Resolve(instance, pin, "value");
    PinValue value;
    try {
        value = ParsePinValue(i->Pin(p).info, text);
    } catch (const HostError& e) {
        throw HostError("value " + instance + "." + pin + ": " + e.what());
    }
    ApplyValue(*i, p, value);
}

void Host::SetPinValue(const std::string& instance, const std::string& pin, double number) {
    auto [i, p] = Resolve(instance, pin, "value");
    PinValue value;
    try {
        value = NumberPinValue(i->Pin(p).info, number);
    } catch (const HostError& e) {
        throw HostError("value " + instance + "." + pin + ": " + e.what());
    }
    ApplyValue(*i, p, value);
}

void Host::ApplyValue(Instance& instance, int32_t pin, const PinValue& value) {
    HostPin& p = instance.Pin(pin);
    if (!p.info.HasAudioSide()) {
        ApplyPanelValue(instance, pin, value);
        return;
    }
    const std::string place = "value " + PinPlace(instance, pin);
    if (p.info.IsOutput()) throw HostError(place + ": an output takes no value");
    if (p.info.IsMidi()) throw HostError(place + ": a MIDI pin has no value");
    if (!p.sources.empty()) throw HostError(place + ": the pin is wired");
    if (p.fed) throw HostError(place + ": the pin is fed");
    if (!m_started) StoreValue(p, value);
    // Takes effect at the next block's start, with a status event.
    else QueueStatus(instance, pin, ST_CHANGED, m_clock, &value, p.info.IsAudio());
    // The panel side sees the value at once.
    if ((p.info.flags & IO_UI_COMMUNICATION) != 0) {
        if (p.info.datatype == DT_STRING)
            instance.Panel().WriteTextFromOutside(pin, value.text, false);
        else
            instance.Panel().WriteFromOutside(pin, PanelWord(p.info, value), false);
    }
}

Host::Feed& Host::FeedFor(const std::string& instance, const std::string& pin) {
    auto [i, p] = Resolve(instance, pin, "feed");
    HostPin& hp = i->Pin(p);
    const std::string place = "feed " + PinPlace(*i, p);
    if (!hp.info.IsInput() || !hp.info.IsAudio()) throw HostError(place + ": not an audio input");
    if (!hp.sources.empty()) throw HostError(place + ": the pin is wired");
    Feed* feed = nullptr;
    for (Feed& f : m_feeds)
        if (f.instance == i && f.pin == p) feed = &f;
    if (feed == nullptr) {
        m_feeds.emplace_back();
        feed = &m_feeds.back();
        feed->instance = i;
        feed->pin = p;
    }
    hp.fed = true;
    return *feed;
}

void Host::StartStreaming(Feed& feed) {
    if (feed.streaming) return;
    if (m_started) QueueStatus(*feed.instance, feed.pin, ST_STREAMING, m_clock, nullptr, false);
    feed.streaming = true;
}

void Host::FeedInput(const std::string& instance, const std::string& pin,
                     std::vector<float> samples) {
    Feed& feed = FeedFor(instance, pin);
    StartStreaming(feed);
    feed.callback = nullptr;
    feed.samples = std::move(samples);
    feed.position = 0;
}

void Host::SetInputCallback(const std::string& instance, const std::string& pin,
                            InputCallback callback) {
    if (!callback) throw HostError("feed " + instance + "." + pin + ": empty callback");
    Feed& feed = FeedFor(instance, pin);
    StartStreaming(feed);
    feed.callback = std::move(callback);
    feed.samples.clear();
    feed.position = 0;
}

void Host::RecordOutput(const std::string& instance, const std::string& pin) {
    auto [i, p] = Resolve(instance, pin, "record");
    if (!i->Pin(p).info.IsAudio())
        throw HostError("record " + PinPlace(*i, p) + ": not an audio pin");
    for (const Recording& r : m_recordings)
        if (r.instance == i && r.pin == p) return;
    m_recordings.push_back(Recording{i, p, {}});
}

const std::vector<float>& Host::Recorded(const std::string& instance,
                                         const std::string& pin) const {
    for (const Recording& r : m_recordings)
        if (r.instance->Name() == instance && r.pin == r.instance->FindPin(pin)) return r.samples;
    throw HostError("record " + instance + "." + pin + ": not recorded");
}

const float* Host::OutputBuffer(const std::string& instance, const std::string& pin) {
    auto [i, p] = Resolve(instance, pin, "buffer");
    if (!i->Pin(p).info.IsAudio())
        throw HostError("buffer " + PinPlace(*i, p) + ": not an audio pin");
    return i->Pin(p).buffer;
}

void Host::SendMidi(const std::string& instance, const std::string& pin, uint32_t clock,
                    int32_t message) {
    auto [i, p] = Resolve(instance, pin, "midi");
    const PinInfo& info = i->Pin(p).info;
    if (!info.IsInput() || !info.IsMidi() || !info.HasAudioSide())
        throw HostError("midi " + PinPlace(*i, p) + ": not a MIDI input");
    QueueMidi(*i, p, message, Unwrap(clock, m_clock));
}

void Host::QueueEvent(const std::string& instance, const VxEvent& event) {
    Instance& i = GetInstance(instance);
    QueuedEvent q;
    q.when = Unwrap(event.time_stamp, m_clock);
    q.event = event;
    q.event.next = nullptr;
    // A status for an input: its value goes into its variable first, as for
    // every status the host sends.
    if (event.type == ET_PIN_UPDATE) q.pin = i.PinByAudioIndex(static_cast<int32_t>(event.ptr));
    i.Audio().Queue(std::move(q));
}

void Host::ScheduleAction(const std::string& instance, uint32_t clock,
                          std::function<void()> action) {
    Instance& i = GetInstance(instance);
    QueuedEvent q;
    q.when = Unwrap(clock, m_clock);
    q.action = std::move(action);
    i.Audio().Queue(std::move(q));
}

void Host::Start() {
    if (m_started) return;
    m_order = ComputeOrder();
    AssignBuffers();
    // Inputs and settings get their values, audio pins their buffers. The
    // variables of value outputs are the module's own: it sets them and the
    // host reads them when the output's status is reported.
    for (Instance* instance : m_order) {
        for (int32_t p = 0; p < static_cast<int32_t>(instance->Pins().size()); ++p) {
            HostPin& pin = instance->Pin(p);
            if (pin.info.IsInput() || pin.info.IsAudio()) WriteVariable(pin);
        }
    }
    // Initial statuses are queued before any open, so that statuses a source
    // reports while it opens come after them.
    for (Instance* instance : m_order) {
        for (int32_t p = 0; p < static_cast<int32_t>(instance->Pins().size()); ++p) {
            const HostPin& pin = instance->Pin(p);
            if (!pin.info.IsInput() || !pin.info.HasAudioSide()) continue;
            QueueStatus(*instance, p, pin.fed ? ST_STREAMING : ST_STATIC, m_clock, nullptr,
                        false);
        }
    }
    m_started = true;
    for (Instance* instance : m_order) instance->Audio().Open();
}

ModuleDescription DescribeModule(const std::string& path, const InstanceOptions& options) {
    Host host;
    host.GetTranscript().SetEnabled(false);
    Instance& instance = host.AddInstance(path, "module", options);
    ModuleDescription d;
    d.identity = instance.Identity();
    for (const HostPin& pin : instance.Pins()) {
        d.pins.push_back(pin.info);
        d.defaults.push_back(pin.value);
    }
    d.has_panel = instance.Panel().TryCreate();
    if (d.has_panel) {
        instance.Panel().Initialise(false);
        for (const HostPin& pin : instance.Pins())
            if (pin.info.added) d.panel_pins.push_back(pin.info);
    }
    return d;
}

}  // namespace vxhost
