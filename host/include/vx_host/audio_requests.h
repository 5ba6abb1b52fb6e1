// The answers to an audio side's host requests (HM_ opcodes): one small
// handler per opcode, found in a table. Pin opcodes take the audio-side
// index. Every request is recorded in the transcript before it is answered.
// Nothing here throws into the module: a request the host cannot serve
// answers 0, and a broken limit is handed to the audio side (AudioSide::
// Fail), which ends the module's call with a HostError.
//
// Limits: an HM_SEND_TO_GUI message carries at most kMaxGuiMessageBytes;
// an instance holds at most HostConfig::max_pending_events events.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vx_host/audio_side.h"
#include "vx_host/config.h"
#include "vx_host/panel_mail.h"
#include "vx_host/pin_table.h"
#include "vx_host/router.h"
#include "vx_host/transcript.h"

namespace vxhost {

constexpr int32_t kMaxGuiMessageBytes = 65536;

class AudioRequests {
public:
    AudioRequests(Instance& owner, const HostConfig& config, Transcript& transcript,
                  AudioSide& audio, PinTable& pins, PanelMail& mail, Router& router);

    // record is the caller's record (during makeModule the host does not
    // know it yet).
    int32_t Answer(VXModuleRecord* record, int32_t opcode, int32_t index, int32_t value,
                   void* ptr, float opt);

    // One request as a handler sees it; pin is the host pin at the
    // audio-side index (null when there is none), details the transcript
    // entry's details (null when nothing is recorded).
    struct Request {
        VXModuleRecord* record;
        int32_t index;
        int32_t value;
        void* ptr;
        int32_t pin_index;
        HostPin* pin;
        TranscriptEntry* details;
    };

private:
    int32_t PinStatus(const Request& r);
    int32_t PinQuery(const Request& r);
    int32_t SampleClock(const Request& r);
    int32_t SendMidi(const Request& r);
    int32_t PinBuffer(const Request& r);
    int32_t BufferBase(const Request& r);
    int32_t Sleep(const Request& r);
    int32_t HostVendor(const Request& r);
    int32_t PinCount(const Request& r);
    int32_t PinFilePath(const Request& r);
    int32_t SendToGui(const Request& r);
    int32_t AddEvent(const Request& r);
    int32_t ProcessChanged(const Request& r);
    int32_t HostVersion(const Request& r);

    using Handler = int32_t (AudioRequests::*)(const Request&);
    struct Entry {
        int32_t opcode;
        Handler handler;
    };
    static const Entry kHandlers[];

    Instance& m_owner;
    const HostConfig& m_config;
    Transcript& m_transcript;
    AudioSide& m_audio;
    PinTable& m_pins;
    PanelMail& m_mail;
    Router& m_router;
};

}  // namespace vxhost
