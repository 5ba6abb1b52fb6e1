// The patch: the instances of a host (it owns them), the wires between them
// (audio-side wires and panel wires) with their checks, the processing order
// and the buffers the wires share.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vx_host/config.h"
#include "vx_host/instance.h"
#include "vx_host/library.h"
#include "vx_host/panel_post.h"
#include "vx_host/router.h"
#include "vx_host/transcript.h"

namespace vxhost {

class Patch {
public:
    Patch(const HostConfig& config, Transcript& transcript, PanelPost& post, Router& router);
    // Destroys the instances, last added first.
    ~Patch();
    Patch(const Patch&) = delete;
    Patch& operator=(const Patch&) = delete;

    // ---- Instances --------------------------------------------------------
    // Names must be unique, non-empty and without '.'.
    Instance& Add(const std::string& path, const std::string& name,
                  const InstanceOptions& options);
    Instance* Find(const std::string& name) const;
    Instance& Get(const std::string& name) const;
    std::vector<Instance*> Instances() const;  // in the order added
    // Panel sides first, then audio sides, last added first.
    void CloseAll();

    // ---- Pins -------------------------------------------------------------
    // The pin called pin (a name or "#N") of the instance; context is a word
    // ("value") or a whole place ("wire a.Out -> b.In") for the error.
    std::pair<Instance*, int32_t> Resolve(const std::string& instance, const std::string& pin,
                                          const std::string& context) const;
    // "instance.pin" for messages.
    static std::string PinPlace(const Instance& instance, int32_t pin);

    // ---- Wires ------------------------------------------------------------
    void Connect(const std::string& from_instance, const std::string& from_pin,
                 const std::string& to_instance, const std::string& to_pin);
    void ConnectPanel(const std::string& from, const std::string& to);
    void DisconnectPanel(const std::string& from, const std::string& to);
    // "instance.pin" split at the first '.'; wire names the wire in errors.
    static std::pair<std::string, std::string> Split(const std::string& end,
                                                     const std::string& wire);

    // ---- Order and buffers ------------------------------------------------
    // Sources before the instances they feed; otherwise in the order added.
    std::vector<Instance*> ComputeOrder() const;
    // Gives every audio pin its buffer: its own (an unconnected input filled
    // with its value), or for a wired input its source output's.
    void AssignBuffers();
    // Fills every unconnected audio input with its value again (a value that
    // changed inside the last block filled only the rest of that block).
    void FillConstantInputs();

private:
    std::shared_ptr<Library> LoadLibrary(const std::string& path);
    bool Reaches(const Instance* from, const Instance* to) const;
    std::pair<PinRef, PinRef> ResolvePanelWire(const std::string& from, const std::string& to,
                                               const std::string& wire) const;

    const HostConfig& m_config;
    Transcript& m_transcript;
    PanelPost& m_post;
    Router& m_router;
    std::map<std::string, std::weak_ptr<Library>> m_libraries;
    std::vector<std::unique_ptr<Instance>> m_instances;
    // The instances by name, so that adding and wiring N instances costs N
    // lookups, not N scans (instances are never removed).
    std::unordered_map<std::string, Instance*> m_by_name;
    int32_t m_next_id = 0;
};

}  // namespace vxhost
