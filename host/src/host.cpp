// The host: the facade over the patch, and the run of the patch block by
// block.
#include "vx_host/host.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vx_host/pin_store.h"
#include "vx_host/values.h"

namespace vxhost {

namespace {

// The pin's 4-byte value as GetPanelValue answers it.
float PanelNumber(const HostPin& pin) {
    // PanelWordValue decodes the word by the pin's type first. The cast to float then rounds large
    // whole numbers: 16777217 comes back as 16777216.
    return static_cast<float>(PanelWordValue(pin.info, pin.panel.word).number);
}

}  // namespace

// The parts are built from one another: the routing takes the clock, the patch and the feeds take
// the routing. Their order in the class has to follow that. The config is moved into m_config, so
// everything after that reads m_config, and its values are checked only once all members exist.
Host::Host(HostConfig config)
    : m_config(std::move(config)),
      m_platform(m_config),
      m_post(m_config),
      m_clock{m_config.start_clock, false},
      m_routing(m_clock),
      m_patch(m_config, m_transcript, m_post, m_routing),
      m_feeds(m_routing) {
    if (m_config.block_size <= 0)
        throw HostError("host: block size " + std::to_string(m_config.block_size));
    // The negated comparison refuses NaN as well, which a plain "<= 0" would let through.
    if (!(m_config.sample_rate > 0.0f)) throw HostError("host: sample rate must be positive");
    if (m_config.max_pending_events <= 0)
        throw HostError("host: max_pending_events must be positive");
    m_transcript.SetEnabled(m_config.record_transcript);
}

// An exception that leaves a destructor ends the program, so whatever CloseAll throws is dropped
// here.
Host::~Host() {
    try {
        CloseAll();
    } catch (...) {
    }
}

// ---- Instances ------------------------------------------------------------------

Instance& Host::AddInstance(const std::string& path, const std::string& name,
                            const InstanceOptions& options) {
    // Start computes the processing order and assigns the buffers once; an instance added later
    // would be in neither.
    if (m_clock.started) throw HostError("instance '" + name + "': added after the patch started");
    return m_patch.Add(path, name, options);
}

// The panel side closes before the audio side. The instance stays in m_order, so later blocks
// still call its audio side.
void Host::CloseInstance(const std::string& name) {
    Instance& instance = GetInstance(name);
    instance.Panel().Close();
    instance.Audio().Close();
}

// ---- Values -----------------------------------------------------------------------

const HostPin& Host::GetPin(const std::string& instance, const std::string& pin) {
    auto [i, p] = m_patch.Resolve(instance, pin, "pin");
    return i->Pin(p);
}

// The text is parsed against the pin's own info before ApplyValue runs, so a text that cannot be
// parsed throws while the pin is still unchanged.
void Host::SetPinValue(const std::string& instance, const std::string& pin,
                       const std::string& text) {
    auto [i, p] = m_patch.Resolve(instance, pin, "value");
    const PinInfo& info = i->Pin(p).info;
    ApplyValue(*i, p, ValueAt("value " + instance + "." + pin,
                              [&] { return ParsePinValue(info, text); }));
}

void Host::SetPinValue(const std::string& instance, const std::string& pin, double number) {
    auto [i, p] = m_patch.Resolve(instance, pin, "value");
    const PinInfo& info = i->Pin(p).info;
    ApplyValue(*i, p, ValueAt("value " + instance + "." + pin,
                              [&] { return NumberPinValue(info, number); }));
}

// Goes around NumberPinValue, so a number outside the pin's list or range still reaches the
// module. Everything after the width check is the same path as for SetPinValue.
void Host::SetPinValueUnchecked(const std::string& instance, const std::string& pin,
                                double number) {
    auto [i, p] = m_patch.Resolve(instance, pin, "value");
    // Only the width of the module's variable bounds the word.
    const int32_t type = i->Pin(p).info.datatype;
    // Whole-number pins take only whole numbers that fit: for DT_CHOICE 32767 passes, while 32768
    // and 2.5 throw. NaN fails the comparison with its own trunc, and the infinities fail the
    // limits.
    const bool fits = type == DT_CHOICE  ? number == std::trunc(number) && number >= INT16_MIN &&
                                               number <= INT16_MAX
                      : type == DT_INT32 ? number == std::trunc(number) && number >= INT32_MIN &&
                                               number <= INT32_MAX
                                         : true;
    if (!fits)
        throw HostError("value " + instance + "." + pin + ": " + std::to_string(number) +
                        " does not fit the pin's variable");
    PinValue value;
    value.number = number;
    ApplyValue(*i, p, value);
}

// The common end of the SetPinValue calls. A pin without an audio side is handed to the panel
// path. For the others all refusals come before the first change, so a HostError from these checks
// leaves the pin as it was.
void Host::ApplyValue(Instance& instance, int32_t pin, const PinValue& value) {
    HostPin& p = instance.Pin(pin);
    if (!p.info.HasAudioSide()) {
        ApplyPanelValue(instance, pin, value);
        return;
    }
    const std::string place = "value " + Patch::PinPlace(instance, pin);
    if (p.info.IsOutput()) throw HostError(place + ": an output takes no value");
    if (p.info.IsMidi()) throw HostError(place + ": a MIDI pin has no value");
    // A wired or fed pin gets its content from its source, which a value set here would compete
    // with.
    if (!p.sources.empty()) throw HostError(place + ": the pin is wired");
    if (p.fed) throw HostError(place + ": the pin is fed");
    // Before the start storing is enough: Start writes every input's variable and queues its first
    // status.
    if (!m_clock.started) StoreValue(p, value);
    // Takes effect at the next block's start, with a status event.
    else m_routing.QueueStatus(instance, pin, ST_CHANGED, m_clock.now, &value, p.info.IsAudio());
    // The panel side sees the value at once.
    if ((p.info.flags & IO_UI_COMMUNICATION) != 0) {
        // The audio side already has the value, stored or queued above. That is why these writes
        // pass false, where ApplyPanelValue leaves the argument at its default.
        if (p.info.datatype == DT_STRING)
            instance.Panel().WriteTextFromOutside(pin, value.text, false);
        else
            instance.Panel().WriteFromOutside(pin, PanelWord(p.info, value), false);
    }
}

// ---- Panel side -----------------------------------------------------------------

void Host::OpenPanel(const std::string& instance, bool restored) {
    GetInstance(instance).Panel().Open(restored);
}

// The instance answers a negative index for a type that a panel pin cannot have. It becomes a
// HostError here, so callers only get usable indices.
int32_t Host::AddPanelPin(const std::string& instance, int32_t datatype, int32_t direction,
                          const std::string& name) {
    const int32_t index = GetInstance(instance).AddPanelPin(datatype, direction, name);
    if (index < 0)
        throw HostError("panel pin " + instance + "." + name + ": a panel pin cannot be of type " +
                        DataTypeName(datatype));
    return index;
}

// Writes a value to the panel side only; the audio side is not touched here. Strings travel as
// text, all other types as the 4-byte word that PanelWord makes of the value.
void Host::ApplyPanelValue(Instance& instance, int32_t pin, const PinValue& value) {
    const PinInfo& info = instance.Pin(pin).info;
    if (info.IsAudio() || info.IsMidi())
        throw HostError("panel value " + Patch::PinPlace(instance, pin) + ": an " +
                        DataTypeName(info.datatype) + " pin has no panel value");
    if (info.datatype == DT_STRING) instance.Panel().WriteTextFromOutside(pin, value.text);
    else instance.Panel().WriteFromOutside(pin, PanelWord(info, value));
}

// The number is only checked against the panel's pins and then handed back unchanged, so callers
// use it directly with Instance::Pin.
std::pair<Instance*, int32_t> Host::ResolvePanelIndex(const std::string& instance, int32_t pin) {
    Instance& i = GetInstance(instance);
    if (i.PinByPanelIndex(pin) < 0)
        throw HostError("panel value " + instance + ".#" + std::to_string(pin) +
                        ": no such panel pin");
    return {&i, pin};
}

// Shared by the calls that name a pin by number and by name; place is the caller's wording of the
// pin for error messages. Other than for float pins, the number has to pass NumberPinValue before
// anything is written.
void Host::SetPanelNumber(Instance& instance, int32_t pin, double number,
                          const std::string& place) {
    const PinInfo& info = instance.Pin(pin).info;
    PinValue value;
    // A float pin takes any float, NaN and infinities included.
    if (IsFloatPin(info)) value.number = number;
    else value = ValueAt("panel value " + place, [&] { return NumberPinValue(info, number); });
    ApplyPanelValue(instance, pin, value);
}

void Host::SetPanelValue(const std::string& instance, int32_t pin, double number) {
    auto [i, p] = ResolvePanelIndex(instance, pin);
    // A pin given by number is named with "#" in errors, such as "synth.#3", to tell it from a pin
    // name.
    SetPanelNumber(*i, p, number, instance + ".#" + std::to_string(pin));
}

void Host::SetPanelValue(const std::string& instance, const std::string& pin, double number) {
    auto [i, p] = m_patch.Resolve(instance, pin, "panel value");
    SetPanelNumber(*i, p, number, instance + "." + pin);
}

void Host::SetPanelValue(const std::string& instance, const std::string& pin,
                         const std::string& text) {
    auto [i, p] = m_patch.Resolve(instance, pin, "panel value");
    const PinInfo& info = i->Pin(p).info;
    ApplyPanelValue(*i, p, ValueAt("panel value " + instance + "." + pin,
                                   [&] { return ParsePinValue(info, text); }));
}

float Host::GetPanelValue(const std::string& instance, int32_t pin) {
    auto [i, p] = ResolvePanelIndex(instance, pin);
    return PanelNumber(i->Pin(p));
}

float Host::GetPanelValue(const std::string& instance, const std::string& pin) {
    auto [i, p] = m_patch.Resolve(instance, pin, "panel value");
    return PanelNumber(i->Pin(p));
}

// Gives the word undecoded, without the rounding that GetPanelValue's float can bring.
uint32_t Host::GetPanelWord(const std::string& instance, const std::string& pin) {
    auto [i, p] = m_patch.Resolve(instance, pin, "panel value");
    return i->Pin(p).panel.word;
}

std::string Host::GetPanelText(const std::string& instance, const std::string& pin) {
    auto [i, p] = m_patch.Resolve(instance, pin, "panel text");
    return PanelText(i->Pin(p));
}

// Ticks each created panel that has asked for idle calls, all inside one Act of m_post, and
// returns how many were ticked. RunBlock does not call this, so the caller sets the pace.
int32_t Host::Idle() {
    int32_t sent = 0;
    m_post.Act([&] {
        for (Instance* instance : m_patch.Instances()) {
            PanelSide& panel = instance->Panel();
            if (!panel.IsCreated() || !panel.IdleRequested()) continue;
            panel.Idle();
            ++sent;
        }
    });
    return sent;
}

// Runs at the end of each block. The look for mail comes first, so a block without any never
// enters m_post.Act.
void Host::DeliverPanelMail() {
    const std::vector<Instance*> instances = m_patch.Instances();
    if (std::none_of(instances.begin(), instances.end(),
                     [](Instance* i) { return i->Panel().HasMail(); }))
        return;
    m_post.Act([&] {
        // One panel with mail is enough to get here, so each panel is asked again.
        for (Instance* instance : instances)
            if (instance->Panel().HasMail()) instance->Panel().DeliverMail();
    });
}

// ---- Wires ------------------------------------------------------------------------

void Host::Connect(const std::string& from, const std::string& to) {
    const std::string wire = from + " -> " + to;
    auto a = Patch::Split(from, wire);
    auto b = Patch::Split(to, wire);
    Connect(a.first, a.second, b.first, b.second);
}

void Host::Connect(const std::string& from_instance, const std::string& from_pin,
                   const std::string& to_instance, const std::string& to_pin) {
    // The processing order follows from the wires and is computed once in Start, so a later wire
    // would not be part of it.
    if (m_clock.started)
        throw HostError("wire " + from_instance + "." + from_pin + " -> " + to_instance + "." +
                        to_pin + ": the patch has started");
    m_patch.Connect(from_instance, from_pin, to_instance, to_pin);
}

// ---- Audio in and out ---------------------------------------------------------------

std::pair<Instance*, int32_t> Host::ResolveFeed(const std::string& instance,
                                                const std::string& pin) {
    // A feed needs an audio input without wires, as a wired one gets its samples from its source.
    // The opposite clash, a value set on a fed pin, is refused in ApplyValue.
    auto [i, p] = m_patch.Resolve(instance, pin, "feed");
    const HostPin& hp = i->Pin(p);
    const std::string place = "feed " + Patch::PinPlace(*i, p);
    if (!hp.info.IsInput() || !hp.info.IsAudio()) throw HostError(place + ": not an audio input");
    if (!hp.sources.empty()) throw HostError(place + ": the pin is wired");
    return {i, p};
}

// Allowed before and after the start; the feeds are told which of the two it is and the current
// clock.
void Host::FeedInput(const std::string& instance, const std::string& pin,
                     std::vector<float> samples) {
    auto [i, p] = ResolveFeed(instance, pin);
    m_feeds.Feed(*i, p, std::move(samples), m_clock.started, m_clock.now);
}

void Host::SetInputCallback(const std::string& instance, const std::string& pin,
                            InputCallback callback) {
    // Refused here, at the call that made the mistake, because an empty callback would otherwise
    // show up only when a block is filled.
    if (!callback) throw HostError("feed " + instance + "." + pin + ": empty callback");
    auto [i, p] = ResolveFeed(instance, pin);
    m_feeds.Feed(*i, p, std::move(callback), m_clock.started, m_clock.now);
}

std::pair<Instance*, int32_t> Host::ResolveRecord(const std::string& instance,
                                                  const std::string& pin) {
    auto [i, p] = m_patch.Resolve(instance, pin, "record");
    // Only the type is checked, not the direction, so audio inputs can be recorded too.
    if (!i->Pin(p).info.IsAudio())
        throw HostError("record " + Patch::PinPlace(*i, p) + ": not an audio pin");
    return {i, p};
}

void Host::RecordOutput(const std::string& instance, const std::string& pin) {
    auto [i, p] = ResolveRecord(instance, pin);
    m_recordings.Add(*i, p);
}

void Host::StreamOutput(const std::string& instance, const std::string& pin, OutputSink sink) {
    if (!sink) throw HostError("record " + instance + "." + pin + ": empty sink");
    auto [i, p] = ResolveRecord(instance, pin);
    m_recordings.AddSink(*i, p, std::move(sink));
}

// Searches the recordings by name without resolving the pin, so a misspelled name gives the same
// "not recorded" error as a pin nobody recorded. The result is a reference into the recordings,
// not a copy.
const std::vector<float>& Host::Recorded(const std::string& instance,
                                         const std::string& pin) const {
    if (const std::vector<float>* samples = m_recordings.Find(instance, pin)) return *samples;
    throw HostError("record " + instance + "." + pin + ": not recorded");
}

void Host::RecordMidi(const std::string& instance, const std::string& pin) {
    auto [i, p] = m_patch.Resolve(instance, pin, "record");
    const PinInfo& info = i->Pin(p).info;
    // The pin must have an audio side as well; a MIDI pin that exists only on the panel is
    // refused.
    if (!info.IsOutput() || !info.IsMidi() || !info.HasAudioSide())
        throw HostError("record " + Patch::PinPlace(*i, p) + ": not a MIDI output");
    m_routing.Midi().Add(*i, p);
}

const std::vector<TimedMidi>& Host::RecordedMidi(const std::string& instance,
                                                 const std::string& pin) const {
    if (const std::vector<TimedMidi>* messages = m_routing.Midi().Find(instance, pin))
        return *messages;
    throw HostError("record " + instance + "." + pin + ": not recorded");
}

// Buffers are assigned in Start, so take the pointer after it. Each block writes over the samples
// of the one before; copy what has to last.
const float* Host::OutputBuffer(const std::string& instance, const std::string& pin) {
    auto [i, p] = m_patch.Resolve(instance, pin, "buffer");
    if (!i->Pin(p).info.IsAudio())
        throw HostError("buffer " + Patch::PinPlace(*i, p) + ": not an audio pin");
    return i->Pin(p).buffer;
}

// ---- Events -----------------------------------------------------------------------

void Host::SendMidi(const std::string& instance, const std::string& pin, uint32_t clock,
                    int32_t message) {
    auto [i, p] = m_patch.Resolve(instance, pin, "midi");
    const PinInfo& info = i->Pin(p).info;
    if (!info.IsInput() || !info.IsMidi() || !info.HasAudioSide())
        throw HostError("midi " + Patch::PinPlace(*i, p) + ": not a MIDI input");
    // The caller's clock has 32 bits and wraps, the host's has 64. Unwrap finds the full clock
    // with the help of the current one.
    m_routing.QueueMidi(*i, p, message, Unwrap(clock, m_clock.now));
}

// Queues a copy of the caller's event for one instance. For ET_PIN_UPDATE the event's ptr field
// holds the pin's audio index, which is translated into the instance's own pin index.
void Host::QueueEvent(const std::string& instance, const VxEvent& event) {
    Instance& i = GetInstance(instance);
    QueuedEvent q;
    q.when = Unwrap(event.time_stamp, m_clock.now);
    q.event = event;
    // The copy must not keep the link to the caller's next event, which this call does not queue
    // and whose lifetime it does not know.
    q.event.next = nullptr;
    // A status for an input: its value goes into its variable first, as for
    // every status the host sends.
    if (event.type == ET_PIN_UPDATE) q.pin = i.PinByAudioIndex(static_cast<int32_t>(event.ptr));
    m_routing.Queue(i, std::move(q));
}

// The action goes through the same queue as the events of QueueEvent and takes its place among
// them by its clock.
void Host::ScheduleAction(const std::string& instance, uint32_t clock,
                          std::function<void()> action) {
    Instance& i = GetInstance(instance);
    QueuedEvent q;
    q.when = Unwrap(clock, m_clock.now);
    q.action = std::move(action);
    m_routing.Queue(i, std::move(q));
}

// ---- Running ----------------------------------------------------------------------

void Host::Start() {
    // RunBlock and Run call this each time, so every call after the first has to do nothing.
    if (m_clock.started) return;
    m_order = m_patch.ComputeOrder();
    // Must come before WriteVariables, which puts the buffers into the variables of the audio
    // pins.
    m_patch.AssignBuffers();
    for (Instance* instance : m_order) WriteVariables(*instance);
    // Initial statuses are queued before any open, so that statuses a source
    // reports while it opens come after them.
    for (Instance* instance : m_order) QueueInputStatuses(*instance);
    // Set before the opens, so a value that is set while a module opens is queued as a change
    // rather than only stored.
    m_clock.started = true;
    for (Instance* instance : m_order) instance->Audio().Open();
}

// Repeats for one instance what Start does for all, in the same order: variables, statuses, open.
// The processing order, the buffers and the clock stay as they are.
void Host::Reopen(const std::string& name) {
    Instance& instance = GetInstance(name);
    if (!m_clock.started)
        throw HostError("instance '" + name + "': opened again before the patch started");
    instance.Audio().Restart();
    WriteVariables(instance);
    QueueInputStatuses(instance);
    instance.Audio().Open();
}

void Host::WriteVariables(Instance& instance) {
    // Inputs and settings get their values, audio pins their buffers. The
    // variables of value outputs are the module's own: it sets them and the
    // host reads them when the output's status is reported.
    for (int32_t p = 0; p < static_cast<int32_t>(instance.Pins().size()); ++p) {
        HostPin& pin = instance.Pin(p);
        if (pin.info.IsInput() || pin.info.IsAudio()) WriteVariable(pin);
    }
}

void Host::QueueInputStatuses(Instance& instance) {
    for (int32_t p = 0; p < static_cast<int32_t>(instance.Pins().size()); ++p) {
        const HostPin& pin = instance.Pin(p);
        // Pins that exist only on the panel have no audio side to receive a status.
        if (!pin.info.IsInput() || !pin.info.HasAudioSide()) continue;
        // Fed inputs stream; a wired input keeps what its source reported
        // last (before the first open: nothing yet, static); the others are
        // static.
        const int32_t status = pin.fed                ? ST_STREAMING
                               : pin.sources.empty() ? ST_STATIC
                                                     : pin.status;
        // No value goes along, because both callers have just written the variables.
        m_routing.QueueStatus(instance, p, status, m_clock.now, nullptr, false);
    }
}

// One block, top to bottom: the inputs the host fills take their samples;
// each instance in processing order runs its whole block (its events at
// their clocks, process between them: AudioSide::RunBlock), so what a source
// sends inside the block reaches the instances after it at that clock; the
// clock moves on; recorded pins keep the block; the panels get their mail.
void Host::RunBlock(int32_t frames) {
    // With a block size of 64, 0 frames means 64, 20 runs a shorter block, and 65 or a negative
    // count throws before anything has run.
    if (frames == 0) frames = m_config.block_size;
    if (frames < 0 || frames > m_config.block_size)
        throw HostError("run: block of " + std::to_string(frames) + " frames (block size " +
                        std::to_string(m_config.block_size) + ")");
    // The first block starts the patch, so an explicit Start is optional.
    Start();
    // The whole block is counted from this clock: with base 128 and 64 frames it covers 128 to
    // 191, and the next block begins at 192.
    const int64_t base = m_clock.now;
    m_patch.FillConstantInputs();
    m_feeds.Fill(base, frames);
    // Sources stand before their targets in m_order, so a target finds its source's samples for
    // this same block.
    for (Instance* instance : m_order) instance->Audio().RunBlock(base, frames);
    // Moved only after the last instance has run; until then the clock stands at the block's
    // start.
    m_clock.now = base + frames;
    for (Instance* instance : m_order) instance->Audio().SetIdleClock(m_clock.now);
    // Has to follow the instances and come before the next block, while the buffers still hold
    // this one.
    m_recordings.Append(frames);
    DeliverPanelMail();
}

// Splits a long run into blocks: with a block size of 64, 150 frames run as 64, 64 and 22. Zero or
// a negative count only starts the patch.
void Host::Run(int64_t frames) {
    Start();
    while (frames > 0) {
        // At least 1, since both operands are positive here. That matters because RunBlock takes 0
        // as a full block.
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, m_config.block_size));
        RunBlock(n);
        frames -= n;
    }
}

}  // namespace vxhost
