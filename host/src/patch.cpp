// The patch: wires between instances, their checks, the processing order and
// the buffers the wires share.
#include <algorithm>
#include <set>

#include "vx_host/host.h"
#include "vx_host/pin_store.h"
#include "vx_host/values.h"

namespace vxhost {

std::pair<Instance*, int32_t> Host::Resolve(const std::string& instance, const std::string& pin,
                                            const std::string& context) {
    // context is a word ("value") or a whole place ("wire a.Out -> b.In").
    const std::string place = context.find(' ') == std::string::npos
                                  ? context + " " + instance + "." + pin
                                  : context;
    Instance* i = FindInstance(instance);
    if (i == nullptr) throw HostError(place + ": no instance '" + instance + "'");
    const int32_t p = i->FindPin(pin);
    if (p < 0) throw HostError(place + ": instance '" + instance + "' has no pin '" + pin + "'");
    return {i, p};
}

namespace {

std::pair<std::string, std::string> Split(const std::string& end, const std::string& wire) {
    const size_t dot = end.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == end.size())
        throw HostError("wire " + wire + ": '" + end + "' is not 'instance.pin'");
    return {end.substr(0, dot), end.substr(dot + 1)};
}

}  // namespace

void Host::Connect(const std::string& from, const std::string& to) {
    const std::string wire = from + " -> " + to;
    auto a = Split(from, wire);
    auto b = Split(to, wire);
    Connect(a.first, a.second, b.first, b.second);
}

bool Host::Reaches(const Instance* from, const Instance* to) const {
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

void Host::Connect(const std::string& from_instance, const std::string& from_pin,
                   const std::string& to_instance, const std::string& to_pin) {
    const std::string wire =
        "wire " + from_instance + "." + from_pin + " -> " + to_instance + "." + to_pin;
    if (m_started) throw HostError(wire + ": the patch has started");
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
    for (const PinRef& s : in.sources)
        if (s.instance == a && s.pin == ap) throw HostError(wire + ": already wired");
    if (!in.sources.empty() && !in.info.IsMidi()) {
        const PinRef& s = in.sources.front();
        throw HostError(wire + ": '" + to_pin + "' is already wired from " +
                        PinPlace(*s.instance, s.pin));
    }
    if (in.fed) throw HostError(wire + ": '" + to_pin + "' is fed");
    if (a == b || Reaches(b, a)) throw HostError(wire + ": the wire closes a cycle");
    in.sources.push_back(PinRef{a, ap});
    out.sinks.push_back(PinRef{b, bp});
}

// ---- Panel wires -----------------------------------------------------------

std::pair<PinRef, PinRef> Host::ResolvePanelWire(const std::string& from, const std::string& to,
                                                 const std::string& wire) {
    auto a = Split(from, wire);
    auto b = Split(to, wire);
    auto [ai, ap] = Resolve(a.first, a.second, wire);
    auto [bi, bp] = Resolve(b.first, b.second, wire);
    return {PinRef{ai, ap}, PinRef{bi, bp}};
}

void Host::ConnectPanel(const std::string& from, const std::string& to) {
    const std::string wire = "panel wire " + from + " -> " + to;
    const auto [a, b] = ResolvePanelWire(from, to, wire);
    HostPin& out = a.instance->Pin(a.pin);
    HostPin& in = b.instance->Pin(b.pin);
    if (!out.info.IsOutput()) throw HostError(wire + ": '" + from + "' is not an output");
    if (!in.info.IsInput()) throw HostError(wire + ": '" + to + "' is not an input");
    if (a.instance == b.instance) throw HostError(wire + ": both ends on one instance");
    if (out.info.IsAudio() || out.info.IsMidi() || in.info.IsAudio() || in.info.IsMidi())
        throw HostError(wire + ": audio and MIDI pins take no panel wire");
    if (out.info.datatype != in.info.datatype)
        throw HostError(wire + ": types differ (" + DataTypeName(out.info.datatype) + " to " +
                        DataTypeName(in.info.datatype) + ")");
    if (!in.panel.links.empty()) {
        const PinRef& s = in.panel.links.front();
        throw HostError(wire + ": '" + to + "' is already wired from " +
                        PinPlace(*s.instance, s.pin));
    }
    out.panel.links.push_back(b);
    in.panel.links.push_back(a);
    m_post.Act([&] {
        a.instance->Panel().PostConnection(a.pin, true);
        b.instance->Panel().PostConnection(b.pin, true);
        // The input takes the output's value (texts do not travel).
        const HostPin& source = a.instance->Pin(a.pin);
        if (source.info.datatype != DT_STRING)
            b.instance->Panel().WriteFromOutside(b.pin, source.panel.word);
    });
}

void Host::DisconnectPanel(const std::string& from, const std::string& to) {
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
    if (!unlink(a.instance->Pin(a.pin).panel.links, b)) throw HostError(wire + ": not wired");
    unlink(b.instance->Pin(b.pin).panel.links, a);
    m_post.Act([&] {
        a.instance->Panel().PostConnection(a.pin, false);
        b.instance->Panel().PostConnection(b.pin, false);
    });
}

std::vector<Instance*> Host::ComputeOrder() const {
    // Kahn's algorithm, taking instances in the order they were added
    // whenever several are ready.
    std::vector<Instance*> order;
    std::set<const Instance*> placed;
    while (order.size() < m_instances.size()) {
        bool progress = false;
        for (auto& owned : m_instances) {
            Instance* i = owned.get();
            if (placed.count(i)) continue;
            bool ready = true;
            for (const HostPin& pin : i->Pins())
                for (const PinRef& s : pin.sources)
                    if (!placed.count(s.instance)) ready = false;
            if (!ready) continue;
            order.push_back(i);
            placed.insert(i);
            progress = true;
        }
        if (!progress) throw HostError("patch: the wires form a cycle");
    }
    return order;
}

std::vector<Instance*> Host::Order() const {
    return m_started ? m_order : ComputeOrder();
}

void Host::AssignBuffers() {
    const size_t n = static_cast<size_t>(m_config.block_size);
    for (auto& instance : m_instances) {
        for (int32_t p = 0; p < static_cast<int32_t>(instance->Pins().size()); ++p) {
            HostPin& pin = instance->Pin(p);
            if (!pin.info.IsAudio()) continue;
            // An unconnected input holds its value (volts / 10) in every sample.
            const bool constant = pin.info.IsInput() && pin.sources.empty() && !pin.fed;
            pin.own_buffer.assign(n, constant ? static_cast<float>(SampleFromVolts(pin.value.number)) : 0.0f);
            pin.buffer = pin.own_buffer.data();
        }
    }
    // A wired input reads its source output's buffer itself.
    for (auto& instance : m_instances) {
        for (int32_t p = 0; p < static_cast<int32_t>(instance->Pins().size()); ++p) {
            HostPin& pin = instance->Pin(p);
            if (pin.info.IsAudio() && !pin.sources.empty())
                pin.buffer = pin.sources.front().instance->Pin(pin.sources.front().pin).buffer;
        }
    }
}

// ---- Routing -------------------------------------------------------------

void Host::OnOutputStatus(Instance& from, int32_t pin, int32_t status, int64_t when) {
    const HostPin& out = from.Pin(pin);
    // "DSP 2 GUI - Out" reaches its panel as the value of "DSP 2 GUI - In"
    // (delivered after the block).
    const int32_t coupled = from.CoupledPanelInput(pin);
    if (coupled >= 0)
        from.Panel().PostFromAudio(coupled, PanelWord(from.Pin(coupled).info, out.value));
    const bool carries_value = !out.info.IsAudio() && !out.info.IsMidi();
    for (const PinRef& sink : out.sinks) {
        if (sink.instance->Audio().IsClosed()) continue;
        QueueStatus(*sink.instance, sink.pin, status, when,
                    carries_value ? &out.value : nullptr, false);
    }
}

void Host::OnMidiOut(Instance& from, int32_t pin, int32_t message, int64_t when) {
    const HostPin& out = from.Pin(pin);
    for (const PinRef& sink : out.sinks) {
        if (sink.instance->Audio().IsClosed()) continue;
        QueueMidi(*sink.instance, sink.pin, message, when);
    }
}

}  // namespace vxhost
