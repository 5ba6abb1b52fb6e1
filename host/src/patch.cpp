// The patch: instances, wires and their checks, processing order, shared
// buffers.
#include "vx_host/patch.h"

#include <climits>
#include <cstdlib>
#include <algorithm>
#include <set>
#include <unordered_map>

#include "vx_host/error.h"
#include "vx_host/name_hint.h"
#include "vx_host/pin_store.h"
#include "vx_host/values.h"
#include "vx_sdk2/volts.h"

namespace vxhost {

Patch::Patch(const HostConfig& config, Transcript& transcript, PanelPost& post, Router& router)
    : m_config(config), m_transcript(transcript), m_post(post), m_router(router) {}

// Removes the newest instance first; a vector's own destructor promises no particular order.
Patch::~Patch() {
    while (!m_instances.empty()) m_instances.pop_back();
}

// ---- Instances ------------------------------------------------------------------

std::shared_ptr<Library> Patch::LoadLibrary(const std::string& path) {
    // The resolved path is the key, so two spellings of one file, such as a symbolic link and its
    // target, share one Library. If realpath fails, the path as given serves as the key.
    char resolved[PATH_MAX];
    const std::string key = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    // The map does not keep a library alive: once its last owner is gone, lock() gives null and
    // the file is loaded anew. If Load throws, the empty entry left by the lookup behaves the same
    // way.
    if (auto existing = m_libraries[key].lock()) return existing;
    std::shared_ptr<Library> library = Library::Load(path);
    m_libraries[key] = library;
    return library;
}

Instance& Patch::Add(const std::string& path, const std::string& name,
                     const InstanceOptions& options) {
    // The dot separates instance and pin in 'instance.pin', and Split cuts at the first one, so a
    // dot in an instance name would make its pins unreachable by wire text.
    if (name.empty() || name.find('.') != std::string::npos)
        throw HostError("instance '" + name + "': a name must be non-empty and without '.'");
    if (Find(name) != nullptr) throw HostError("instance '" + name + "': name taken");
    std::shared_ptr<Library> library = LoadLibrary(path);
    m_instances.push_back(std::make_unique<Instance>(m_next_id++, name, std::move(library),
                                                     m_config, m_transcript, m_post, m_router,
                                                     options));
    // Registered only after construction has succeeded, so a constructor that throws leaves no
    // name behind. The id it was given is spent all the same.
    m_by_name.emplace(name, m_instances.back().get());
    return *m_instances.back();
}

Instance* Patch::Find(const std::string& name) const {
    const auto it = m_by_name.find(name);
    return it == m_by_name.end() ? nullptr : it->second;
}

Instance& Patch::Get(const std::string& name) const {
    Instance* instance = Find(name);
    if (instance == nullptr) throw HostError("instance '" + name + "': no such instance");
    return *instance;
}

std::vector<Instance*> Patch::Instances() const {
    std::vector<Instance*> out;
    for (auto& instance : m_instances) out.push_back(instance.get());
    return out;
}

// Every panel side closes before the first audio side does, and each pass runs from the newest
// instance to the oldest.
void Patch::CloseAll() {
    for (auto it = m_instances.rbegin(); it != m_instances.rend(); ++it) (*it)->Panel().Close();
    for (auto it = m_instances.rbegin(); it != m_instances.rend(); ++it) (*it)->Audio().Close();
}

// ---- Pins -----------------------------------------------------------------------

std::pair<Instance*, int32_t> Patch::Resolve(const std::string& instance, const std::string& pin,
                                             const std::string& context) const {
    // A context with a space, such as 'wire a.Out -> b.In', already names the place and is used as
    // it stands. A single word such as 'set' is completed to 'set osc.Pitch'.
    const std::string place = context.find(' ') == std::string::npos
                                  ? context + " " + instance + "." + pin
                                  : context;
    Instance* i = Find(instance);
    if (i == nullptr) throw HostError(place + ": no instance '" + instance + "'");
    const int32_t p = i->FindPin(pin);
    if (p < 0) {
        // The name must match exactly; the message points to the nearest
        // names, or lists the pins when none is near.
        std::vector<std::string> names;
        for (const HostPin& candidate : i->Pins())
            if (!candidate.info.name.empty()) names.push_back(candidate.info.name);
        std::string hint = NearestNames(pin, names);
        // With pins 'In' and 'Out' and no near name, the message ends in: its pins: 'In', 'Out'.
        if (hint.empty()) {
            hint = names.empty() ? "it has no named pins" : "its pins:";
            for (size_t n = 0; n < names.size(); ++n)
                hint += (n == 0 ? " '" : ", '") + names[n] + "'";
        }
        throw HostError(place + ": instance '" + instance + "' has no pin '" + pin + "'; " + hint);
    }
    return {i, p};
}

std::string Patch::PinPlace(const Instance& instance, int32_t pin) {
    return instance.Name() + "." + instance.Pin(pin).info.name;
}

// ---- Wires ------------------------------------------------------------------------

std::pair<std::string, std::string> Patch::Split(const std::string& end,
                                                 const std::string& wire) {
    // Only the first dot counts, so 'osc.Freq.Fine' gives 'osc' and 'Freq.Fine'. Both parts must
    // be non-empty: '.Freq' and 'osc.' are refused.
    const size_t dot = end.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == end.size())
        throw HostError("wire " + wire + ": '" + end + "' is not 'instance.pin'");
    return {end.substr(0, dot), end.substr(dot + 1)};
}

// Follows audio wires from outputs to sinks; panel wires do not count. An instance reaches itself.
// The seen set keeps instances fed along several paths from being expanded more than once.
bool Patch::Reaches(const Instance* from, const Instance* to) const {
    std::vector<const Instance*> stack{from};
    std::set<const Instance*> seen;
    while (!stack.empty()) {
        const Instance* i = stack.back();
        stack.pop_back();
        if (i == to) return true;
        if (!seen.insert(i).second) continue;
        for (const HostPin& pin : i->Pins())
            for (const PinRef& sink : pin.sinks) stack.push_back(sink.instance);
    }
    return false;
}

void Patch::Connect(const std::string& from_instance, const std::string& from_pin,
                   const std::string& to_instance, const std::string& to_pin) {
    const std::string wire =
        "wire " + from_instance + "." + from_pin + " -> " + to_instance + "." + to_pin;
    // Every check comes before the first change to sources or sinks, so a refused wire leaves the
    // patch as it was.
    auto [a, ap] = Resolve(from_instance, from_pin, wire);
    auto [b, bp] = Resolve(to_instance, to_pin, wire);
    HostPin& out = a->Pin(ap);
    HostPin& in = b->Pin(bp);
    if (!out.info.IsOutput()) throw HostError(wire + ": '" + from_pin + "' is not an output");
    if (!in.info.IsInput()) throw HostError(wire + ": '" + to_pin + "' is not an input");
    if (!out.info.HasAudioSide())
        throw HostError(wire + ": '" + from_pin + "' is a panel-side pin");
    if (!in.info.HasAudioSide()) throw HostError(wire + ": '" + to_pin + "' is a panel-side pin");
    if (out.info.datatype != in.info.datatype)
        throw HostError(wire + ": types differ (" + DataTypeName(out.info.datatype) + " to " +
                        DataTypeName(in.info.datatype) + ")");
    // This check must cover MIDI inputs as well: they may have several sources and pass the next
    // test, so a repeated wire would otherwise be added twice.
    for (const PinRef& s : in.sources)
        if (s.instance == a && s.pin == ap) throw HostError(wire + ": already wired");
    if (!in.sources.empty() && !in.info.IsMidi()) {
        const PinRef& s = in.sources.front();
        throw HostError(wire + ": '" + to_pin + "' is already wired from " +
                        PinPlace(*s.instance, s.pin));
    }
    if (in.fed) throw HostError(wire + ": '" + to_pin + "' is fed");
    // The new wire closes a cycle when its target already leads to its source. With osc -> amp ->
    // out in place, out -> osc is refused because osc reaches out.
    if (a == b || Reaches(b, a)) throw HostError(wire + ": the wire closes a cycle");
    // Both ends record the wire and must stay in step: ComputeOrder and AssignBuffers read
    // sources, Reaches reads sinks.
    in.sources.push_back(PinRef{a, ap});
    out.sinks.push_back(PinRef{b, bp});
}

// ---- Panel wires -----------------------------------------------------------

std::pair<PinRef, PinRef> Patch::ResolvePanelWire(const std::string& from, const std::string& to,
                                                  const std::string& wire) const {
    auto a = Split(from, wire);
    auto b = Split(to, wire);
    auto [ai, ap] = Resolve(a.first, a.second, wire);
    auto [bi, bp] = Resolve(b.first, b.second, wire);
    return {PinRef{ai, ap}, PinRef{bi, bp}};
}

void Patch::ConnectPanel(const std::string& from, const std::string& to) {
    const std::string wire = "panel wire " + from + " -> " + to;
    const auto [a, b] = ResolvePanelWire(from, to, wire);
    HostPin& out = a.instance->Pin(a.pin);
    HostPin& in = b.instance->Pin(b.pin);
    if (!out.info.IsOutput()) throw HostError(wire + ": '" + from + "' is not an output");
    if (!in.info.IsInput()) throw HostError(wire + ": '" + to + "' is not an input");
    if (a.instance == b.instance) throw HostError(wire + ": both ends on one instance");
    // Unlike Connect, there is no cycle check: panel wires play no part in the processing order,
    // and PanelNet visits each pin once.
    if (out.info.IsAudio() || out.info.IsMidi() || in.info.IsAudio() || in.info.IsMidi())
        throw HostError(wire + ": audio and MIDI pins take no panel wire");
    if (out.info.datatype != in.info.datatype)
        throw HostError(wire + ": types differ (" + DataTypeName(out.info.datatype) + " to " +
                        DataTypeName(in.info.datatype) + ")");
    // An input takes one panel wire, while an output may have many.
    if (!in.panel.links.empty()) {
        const PinRef& s = in.panel.links.front();
        throw HostError(wire + ": '" + to + "' is already wired from " +
                        PinPlace(*s.instance, s.pin));
    }
    // Each end stores the other because values travel both ways: a write at either pin finds the
    // rest of the net through links.
    out.panel.links.push_back(b);
    in.panel.links.push_back(a);
    // One Act around all three steps lets the connection notices of both ends queue up before the
    // input's value is written. The Act inside WriteFromOutside is nested and settles nothing by
    // itself.
    m_post.Act([&] {
        a.instance->Panel().PostConnection(a.pin, true);
        b.instance->Panel().PostConnection(b.pin, true);
        // The input takes the output's value (texts do not travel).
        const HostPin& source = a.instance->Pin(a.pin);
        if (source.info.datatype != DT_STRING)
            b.instance->Panel().WriteFromOutside(b.pin, source.panel.word);
    });
}

// Only the links go and both ends are told; the input keeps the last value it took.
void Patch::DisconnectPanel(const std::string& from, const std::string& to) {
    const std::string wire = "panel wire " + from + " -> " + to;
    const auto [a, b] = ResolvePanelWire(from, to, wire);
    auto unlink = [](std::vector<PinRef>& links, const PinRef& end) {
        for (auto it = links.begin(); it != links.end(); ++it) {
            if (it->instance == end.instance && it->pin == end.pin) {
                links.erase(it);
                return true;
            }
        }
        return false;
    };
    // ConnectPanel adds both ends together, so the output's list decides whether the wire exists
    // and the second result needs no check.
    if (!unlink(a.instance->Pin(a.pin).panel.links, b)) throw HostError(wire + ": not wired");
    unlink(b.instance->Pin(b.pin).panel.links, a);
    m_post.Act([&] {
        a.instance->Panel().PostConnection(a.pin, false);
        b.instance->Panel().PostConnection(b.pin, false);
    });
}

std::vector<Instance*> Patch::ComputeOrder() const {
    // Kahn's algorithm as sweeps over the instances in the order they were
    // added: each sweep places every instance that is ready when the sweep
    // reaches it, and the next sweep starts from the first again. The sweeps
    // are simulated with the set of ready instances by position (the next
    // one at or after the sweep's position), so that a long chain costs
    // N log N, not a sweep per instance.
    std::unordered_map<const Instance*, size_t> position;
    for (size_t n = 0; n < m_instances.size(); ++n) position[m_instances[n].get()] = n;
    // Counts wires, not instances. Two wires from A to B give waiting 2 for B and list B twice in
    // fed for A, so placing A brings the count to zero.
    std::vector<size_t> waiting(m_instances.size(), 0);  // sources not yet placed
    std::vector<std::vector<size_t>> fed(m_instances.size());  // per source wire
    for (size_t n = 0; n < m_instances.size(); ++n)
        for (const HostPin& pin : m_instances[n]->Pins())
            for (const PinRef& s : pin.sources) {
                ++waiting[n];
                fed[position.at(s.instance)].push_back(n);
            }
    std::set<size_t> ready;
    for (size_t n = 0; n < m_instances.size(); ++n)
        if (waiting[n] == 0) ready.insert(n);
    std::vector<Instance*> order;
    size_t sweep = 0;  // where the current sweep stands
    while (order.size() < m_instances.size()) {
        // For three instances with a wire from 2 to 0, ready starts as {1, 2}. The sweep places 1,
        // then 2, which frees 0; nothing is left at or after position 3, so a new sweep places 0.
        // The order is 1, 2, 0.
        auto next = ready.lower_bound(sweep);
        if (next == ready.end()) {
            // Instances remain but none is ready, so each of them waits for another one that is
            // also unplaced.
            if (ready.empty()) throw HostError("patch: the wires form a cycle");
            next = ready.begin();  // a new sweep
        }
        const size_t n = *next;
        ready.erase(next);
        order.push_back(m_instances[n].get());
        sweep = n + 1;
        for (size_t sink : fed[n])
            if (--waiting[sink] == 0) ready.insert(sink);
    }
    return order;
}

// Must run again after wires or the block size change: an input's buffer pointer would otherwise
// still lead to its former source, and assign may move a buffer that others point to.
void Patch::AssignBuffers() {
    const size_t n = static_cast<size_t>(m_config.block_size);
    for (auto& instance : m_instances) {
        for (int32_t p = 0; p < static_cast<int32_t>(instance->Pins().size()); ++p) {
            HostPin& pin = instance->Pin(p);
            if (!pin.info.IsAudio()) continue;
            // An unconnected input holds its value in every sample.
            const bool constant = pin.info.IsInput() && pin.sources.empty() && !pin.fed;
            pin.own_buffer.assign(n, constant ? static_cast<float>(vx::SampleFromVolts(pin.value.number)) : 0.0f);
            pin.buffer = pin.own_buffer.data();
        }
    }
    // A wired input reads its source output's buffer itself.
    for (auto& instance : m_instances) {
        // A pass of its own, because a source may belong to an instance later in the list, and its
        // buffer pointer is settled only when the first pass is over.
        for (int32_t p = 0; p < static_cast<int32_t>(instance->Pins().size()); ++p) {
            HostPin& pin = instance->Pin(p);
            if (pin.info.IsAudio() && !pin.sources.empty())
                pin.buffer = pin.sources.front().instance->Pin(pin.sources.front().pin).buffer;
        }
    }
}

// Brings unconnected inputs up to their present value between calls of AssignBuffers. It
// overwrites the samples in place, so the buffer pointers stay valid. The pins skipped here are
// those AssignBuffers does not treat as constant. Before AssignBuffers has run the buffers are
// empty and nothing is filled.
void Patch::FillConstantInputs() {
    for (auto& instance : m_instances) {
        for (int32_t p = 0; p < static_cast<int32_t>(instance->Pins().size()); ++p) {
            HostPin& pin = instance->Pin(p);
            if (!pin.info.IsAudio() || !pin.info.IsInput() || pin.fed || !pin.sources.empty())
                continue;
            std::fill(pin.own_buffer.begin(), pin.own_buffer.end(),
                      static_cast<float>(vx::SampleFromVolts(pin.value.number)));
        }
    }
}

}  // namespace vxhost
