// The host: instances of modules in one patch, their wires, and the clock
// that drives them block by block. Used by the tests, the benchmarks and the
// vxhost command-line tool:
//
//   vxhost::HostConfig config;
//   config.sample_rate = 48000;
//   vxhost::Host host(config);
//   host.AddInstance("modules/state_variable_filter.vxm", "svf");
//   host.FeedInput("svf", "Signal", samples);  // 1.0 = 10 V
//   host.SetPinValue("svf", "Pitch", 6.0);     // volts
//   host.RecordOutput("svf", "Lowpass");
//   host.Run(48000);                           // opens everything first
//   const std::vector<float>& out = host.Recorded("svf", "Lowpass");
//
// Pins are named "instance.pin" in Connect (split at the first '.'); a pin is
// found by its name, or as "#N" by its table index. Every failure is a
// HostError with a one-line message naming the place.
//
// Lifecycle: AddInstance loads the library, creates the audio side, sends
// sample rate and block size and reads the pin declarations. Start (called by
// the first Run/RunBlock) assigns buffers (a wired audio input is given its
// source output's buffer itself), writes every pin's value into its variable,
// queues one ET_PIN_UPDATE per input and setting (ST_STREAMING for fed
// inputs, ST_STATIC otherwise) at the start clock, and sends MO_OPEN to every
// instance in processing order. Wires and instances are added before Start;
// values may change at any time (after Start they take effect at the next
// block, with an ET_PIN_UPDATE ST_CHANGED). Reopen sends MO_OPEN to a
// started instance again, as a host restarting its processing does.
//
// Blocks: instances run one after the other in an order that respects the
// wires (sources first). Each instance processes the whole block before the
// next one starts: its events are delivered at their clocks, HM_SAMPLE_CLOCK
// answering the event's stamp, and its process entry is called for the
// stretches between them. So a status or MIDI message that A reports at a
// clock inside the block reaches B, which runs later, at that very clock.
// A status that A reports again unchanged (the same status and value) for a
// clock at which B has A's last report still pending reaches B once: B is
// told every change, not every report.
// An event whose clock lies in a stretch already processed (a module that
// reports into its own past) is delivered at the next stretch boundary with
// its time stamp raised to that clock. A module that asked to sleep
// (HM_SLEEP) gets no process calls until an event for it is delivered;
// meanwhile each of its audio outputs holds the last sample the module wrote
// (the host fills the buffer with it from the first frame slept), so
// recordings and wired inputs see a constant, never the last block again. A
// module that wakes writes its buffers itself, as before. A sleep asked
// while an event is handled begins after the stretch that follows the event.
//
// Limits, each a HostError naming the instance responsible: events waiting
// for one instance (HostConfig::max_pending_events), deliveries at one clock
// (max_events_per_clock), an HM_SEND_TO_GUI message (kMaxGuiMessageBytes,
// audio_requests.h). Texts from a module are cut at kMaxModuleText
// (module_text.h); of the mail waiting for a panel the oldest go first
// (panel_mail.h).
//
// Panel sides (panel_side.h): OpenPanel creates an instance's panel side and
// initialises it as new or restored. Panel pins are set from outside with
// SetPanelValue (reported to the module, GO_PIN_CHANGED), read with
// GetPanelValue, wired between instances with ConnectPanel (values travel
// both ways), and Idle sends one GO_IDLE to every panel that asked for idle
// ticks. After each block the host delivers to every panel what its audio
// side sent it: values of "DSP 2 GUI - Out" as changes of "DSP 2 GUI - In",
// HM_SEND_TO_GUI messages as GO_DSP_MESSAGE.
//
// Threads: a Host, and everything it owns (instances, queues, recordings,
// panel mail), is used by one thread at a time and takes no lock; modules
// are called on the thread that calls the Host. Process-wide state is of
// two kinds. The registry that routes a module's callback to its instance
// (callback.h, and the older interface's adapters) locks, so hosts on
// different threads may add and close instances at once. The platform state
// (HostPlatform: cache directory, loaded executables, message sink) does
// not lock: create and destroy hosts on one thread, the newest owning it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vx_host/audio_side.h"
#include "vx_host/config.h"
#include "vx_host/error.h"
#include "vx_host/host_platform.h"
#include "vx_host/input_feeds.h"
#include "vx_host/instance.h"
#include "vx_host/library.h"
#include "vx_host/panel_post.h"
#include "vx_host/patch.h"
#include "vx_host/patch_clock.h"
#include "vx_host/recordings.h"
#include "vx_host/routing.h"
#include "vx_host/transcript.h"

namespace vxhost {

class Host {
public:
    explicit Host(HostConfig config = HostConfig());
    // Closes every instance (MO_CLOSE), last added first.
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const HostConfig& Config() const { return m_config; }

    // ---- Platform -----------------------------------------------------------
    // The host installs the platform services' answers (cache directory,
    // loaded executables, where message boxes go) when it is created; the
    // platform state is one per process, so the newest host owns it.
    using Message = PlatformMessage;
    const std::vector<Message>& Messages() const { return m_platform.Messages(); }
    Transcript& GetTranscript() { return m_transcript; }
    const Transcript& GetTranscript() const { return m_transcript; }

    // ---- Instances --------------------------------------------------------
    // Names must be unique, non-empty and without '.'.
    Instance& AddInstance(const std::string& path, const std::string& name,
                          const InstanceOptions& options = InstanceOptions());
    Instance& GetInstance(const std::string& name) { return m_patch.Get(name); }
    Instance* FindInstance(const std::string& name) { return m_patch.Find(name); }
    std::vector<Instance*> Instances() const { return m_patch.Instances(); }  // in the order added
    // Closes one instance (GO_CLOSE, MO_CLOSE) now; it stays in the patch,
    // inert.
    void CloseInstance(const std::string& name);
    // Closes every instance, last added first (the destructor does this):
    // panel sides first, then audio sides.
    void CloseAll() { m_patch.CloseAll(); }

    // ---- Values -----------------------------------------------------------
    // Text as ParsePinValue reads it, or a number (volts for audio and float
    // pins). Inputs and settings only, not wired ones and not fed ones. A pin
    // of the panel side alone (no audio-side index) is set as SetPanelValue
    // does; a pin both sides share (IO_UI_COMMUNICATION) also takes the value
    // on its panel side, reported there as a change from outside.
    void SetPinValue(const std::string& instance, const std::string& pin,
                     const std::string& text);
    void SetPinValue(const std::string& instance, const std::string& pin, double number);
    // The number written as it is, unchecked against the pin's list or range:
    // a host may hand a module any word, such as a choice a stored patch
    // holds that the module's list no longer has. Otherwise as SetPinValue.
    void SetPinValueUnchecked(const std::string& instance, const std::string& pin,
                              double number);
    const HostPin& GetPin(const std::string& instance, const std::string& pin);

    // ---- Panel side --------------------------------------------------------
    // Creates the instance's panel side (makeModule type 2) and sends
    // GO_INITIALISE, index 1 when restored. A restored instance is given its
    // stored state first: AddPanelPin for the pins its panel added before,
    // SetPanelValue for the values (nobody is told before the panel exists).
    void OpenPanel(const std::string& instance, bool restored = false);
    int32_t AddPanelPin(const std::string& instance, int32_t datatype, int32_t direction,
                        const std::string& name);
    // Sets a panel pin (panel index, or name / "#N") from outside, at any
    // time and on any pin, outputs included: a changed value (bits) is
    // reported to the module, travels along panel wires, and reaches the
    // audio side for a pin flagged IO_UI_COMMUNICATION and IO_ALSO_DSP.
    // number: volts for float pins, the item value of a choice, 0/1, the
    // integer. text: as ParsePinValue reads it; a DT_STRING pin takes it as
    // its text. Throws HostError "... echo loop ..." when the notifications
    // this causes pass HostConfig::max_panel_notifications.
    void SetPanelValue(const std::string& instance, int32_t pin, double number);
    void SetPanelValue(const std::string& instance, const std::string& pin, double number);
    void SetPanelValue(const std::string& instance, const std::string& pin,
                       const std::string& text);
    // The pin's 4-byte value: as a float for float pins, else the integer
    // (choice, int, bool 0/1) as a float.
    float GetPanelValue(const std::string& instance, int32_t pin);
    float GetPanelValue(const std::string& instance, const std::string& pin);
    uint32_t GetPanelWord(const std::string& instance, const std::string& pin);
    std::string GetPanelText(const std::string& instance, const std::string& pin);
    // "a.Out" -> "b.In": a panel wire from an output to an input of another
    // instance, same data type, neither an audio nor a MIDI pin; an input
    // takes one. The input takes the output's value; both panels are told
    // (GO_PIN_CONNECTED, GO_PIN_DISCONNECTED). Allowed at any time.
    void ConnectPanel(const std::string& from, const std::string& to) {
        m_patch.ConnectPanel(from, to);
    }
    void DisconnectPanel(const std::string& from, const std::string& to) {
        m_patch.DisconnectPanel(from, to);
    }
    // One GO_IDLE to every open panel that asked for idle ticks, in the
    // order the instances were added; returns how many were sent.
    int32_t Idle();
    // Delivers what audio sides sent their panels (done after every block).
    void DeliverPanelMail();

    // ---- Wires ------------------------------------------------------------
    // "a.Out" -> "b.In". Output to input (or setting) of the same data type,
    // both with an audio-side pin; an input takes one wire (MIDI inputs any
    // number); a wire that closes a cycle is refused.
    void Connect(const std::string& from, const std::string& to);
    void Connect(const std::string& from_instance, const std::string& from_pin,
                 const std::string& to_instance, const std::string& to_pin);

    // ---- Audio in and out ---------------------------------------------------
    // Feeds an unconnected audio input with samples (1.0 = 10 V) from the
    // current clock on; the input streams (ST_STREAMING) until the samples
    // run out, then holds 0.0 and gets ST_STATIC at the clock after the last.
    // A feed replaces the input's previous one (samples or callback); an
    // input that streams already is not told ST_STREAMING again.
    void FeedInput(const std::string& instance, const std::string& pin,
                   std::vector<float> samples);
    // Feeds an unconnected audio input from a callback that fills each block
    // (clock of the first sample, buffer, frames); the input streams forever.
    using InputCallback = InputFeeds::Callback;
    void SetInputCallback(const std::string& instance, const std::string& pin,
                          InputCallback callback);
    // Keeps every sample of an audio pin (1.0 = 10 V) from now on.
    void RecordOutput(const std::string& instance, const std::string& pin);
    const std::vector<float>& Recorded(const std::string& instance,
                                       const std::string& pin) const;
    // Hands every block of an audio pin (1.0 = 10 V) to sink from now on,
    // as it is rendered, keeping nothing (Recorded does not know the pin);
    // what sink throws leaves RunBlock after the block is rendered.
    using OutputSink = Recordings::Sink;
    void StreamOutput(const std::string& instance, const std::string& pin, OutputSink sink);
    // Keeps every message a MIDI output sends from now on, in the order sent.
    void RecordMidi(const std::string& instance, const std::string& pin);
    const std::vector<TimedMidi>& RecordedMidi(const std::string& instance,
                                               const std::string& pin) const;
    // The pin's buffer for the last block (block-size samples).
    const float* OutputBuffer(const std::string& instance, const std::string& pin);

    // ---- Events ---------------------------------------------------------------
    // MIDI into an input at clock, as if a wire delivered it.
    void SendMidi(const std::string& instance, const std::string& pin, uint32_t clock,
                  int32_t message);
    // Any event into an instance's queue, delivered at its time stamp.
    // SendMidi, QueueEvent and ScheduleAction throw HostError when the
    // instance holds HostConfig::max_pending_events already.
    void QueueEvent(const std::string& instance, const VxEvent& event);
    // Runs action when the instance reaches clock (as an event would be
    // delivered: HM_SAMPLE_CLOCK answers clock meanwhile). For tests that send
    // dispatcher calls at a given clock.
    void ScheduleAction(const std::string& instance, uint32_t clock,
                        std::function<void()> action);

    // ---- Running ------------------------------------------------------------
    // Assigns buffers, writes every variable, queues the initial statuses and
    // opens every instance in processing order (once).
    void Start();
    // Opens a started instance again, between blocks, as a host that restarts
    // its processing does: the events still queued for it belong to the run
    // that ended and are dropped (scheduled actions too; a value set from
    // outside that waited for its event is kept), it is woken, and then, as
    // at Start, its variables are written, one status per input is queued at
    // the current clock (a wired input's the one its source reported last)
    // and MO_OPEN is sent. Throws HostError before Start and after the
    // instance was closed.
    void Reopen(const std::string& instance);
    // One block of frames samples (0: the configured block size; at most it).
    void RunBlock(int32_t frames = 0);
    // frames samples in whole blocks, the last one shorter when needed.
    void Run(int64_t frames);
    uint32_t Clock() const { return static_cast<uint32_t>(m_clock.now); }
    // The processing order (sources before the instances they feed).
    std::vector<Instance*> Order() const {
        return m_clock.started ? m_order : m_patch.ComputeOrder();
    }

private:
    // Start and Reopen, for one instance: every input's and audio pin's
    // variable written; one status per input with an audio-side pin queued
    // at the current clock.
    void WriteVariables(Instance& instance);
    void QueueInputStatuses(Instance& instance);
    // A value for a pin, set from outside.
    void ApplyValue(Instance& instance, int32_t pin, const PinValue& value);
    void ApplyPanelValue(Instance& instance, int32_t pin, const PinValue& value);
    // The pin at panel index pin (not a pin named "#N"); throws HostError
    // when there is none.
    std::pair<Instance*, int32_t> ResolvePanelIndex(const std::string& instance, int32_t pin);
    // SetPanelValue's number on a resolved pin; place names it in errors.
    void SetPanelNumber(Instance& instance, int32_t pin, double number,
                        const std::string& place);
    // An audio pin the host's user may record or stream.
    std::pair<Instance*, int32_t> ResolveRecord(const std::string& instance,
                                                const std::string& pin);
    // An audio input the host's user may feed.
    std::pair<Instance*, int32_t> ResolveFeed(const std::string& instance,
                                              const std::string& pin);

    HostConfig m_config;
    HostPlatform m_platform;  // first in, last out: the instances use it until they are gone
    Transcript m_transcript;
    PanelPost m_post;
    PatchClock m_clock;  // before the routing, which reads it
    Routing m_routing;
    Patch m_patch;
    InputFeeds m_feeds;
    Recordings m_recordings;
    std::vector<Instance*> m_order;
};

}  // namespace vxhost
