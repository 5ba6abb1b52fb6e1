/*
 * Turns the numeric codes passed between host and modules into readable names. There is one
 * function for each direction of the audio side and of the panel side, and the caller has to pick
 * the right one, since a bare number does not say which set it belongs to. A code without a case
 * still gives a usable text: the set's prefix followed by the number.
 */
#include "vx_host/opcode_names.h"

namespace vxhost {

// Requests from an older module read the same way, because its adapter passes them on under the
// numbers of the HM_ codes.
std::string RequestName(int32_t opcode) {
    switch (opcode) {
    case HM_PIN_STATUS: return "HM_PIN_STATUS";
    case HM_PIN_QUERY: return "HM_PIN_QUERY";
    case HM_SAMPLE_CLOCK: return "HM_SAMPLE_CLOCK";
    case HM_SEND_MIDI: return "HM_SEND_MIDI";
    case HM_PIN_BUFFER: return "HM_PIN_BUFFER";
    case HM_BUFFER_BASE: return "HM_BUFFER_BASE";
    case HM_SLEEP: return "HM_SLEEP";
    case HM_HOST_VENDOR: return "HM_HOST_VENDOR";
    case HM_PIN_COUNT: return "HM_PIN_COUNT";
    case HM_PIN_FILE_PATH: return "HM_PIN_FILE_PATH";
    case HM_SEND_TO_GUI: return "HM_SEND_TO_GUI";
    case HM_ADD_EVENT: return "HM_ADD_EVENT";
    case HM_PROCESS_CHANGED: return "HM_PROCESS_CHANGED";
    case HM_HOST_VERSION: return "HM_HOST_VERSION";
    default: return "HM_" + std::to_string(opcode);
    }
}

// ModuleCall::Describe uses this to say which call was running. A module of the older interface
// shows MO_ names too, as its adapter turns them into LO_ calls further down.
std::string DispatchName(int32_t opcode) {
    switch (opcode) {
    case MO_OPEN: return "MO_OPEN";
    case MO_CLOSE: return "MO_CLOSE";
    case MO_SET_SAMPLE_RATE: return "MO_SET_SAMPLE_RATE";
    case MO_SET_BLOCK_SIZE: return "MO_SET_BLOCK_SIZE";
    case MO_GET_PIN_PROPERTIES: return "MO_GET_PIN_PROPERTIES";
    // Retired codes keep a name, so a call that uses one does not show up as a bare number.
    case MO_ADD_EVENT_RETIRED: return "MO_ADD_EVENT_RETIRED";
    case MO_RESUME: return "MO_RESUME";
    case MO_EVENTS_EMPTY_RETIRED: return "MO_EVENTS_EMPTY_RETIRED";
    case MO_GUI_MESSAGE: return "MO_GUI_MESSAGE";
    case MO_GET_PROCESS_POINTER: return "MO_GET_PROCESS_POINTER";
    default: return "MO_" + std::to_string(opcode);
    }
}

std::string PanelRequestName(int32_t opcode) {
    switch (opcode) {
    case HG_REDRAW: return "HG_REDRAW";
    // A listed code whose name holds a number stays distinct from an unlisted one, which would
    // read HG_ and the number without REQUEST.
    case HG_REQUEST_3: return "HG_REQUEST_3";
    case HG_REQUEST_4: return "HG_REQUEST_4";
    case HG_PIN_COUNT: return "HG_PIN_COUNT";
    case HG_SET_TEXT: return "HG_SET_TEXT";
    case HG_GET_TEXT: return "HG_GET_TEXT";
    case HG_ADD_PIN: return "HG_ADD_PIN";
    case HG_REQUEST_11: return "HG_REQUEST_11";
    case HG_GET_VALUE: return "HG_GET_VALUE";
    case HG_SET_VALUE: return "HG_SET_VALUE";
    case HG_SET_LIST_TEXT: return "HG_SET_LIST_TEXT";
    case HG_GET_LIST_TEXT: return "HG_GET_LIST_TEXT";
    case HG_REQUEST_18: return "HG_REQUEST_18";
    case HG_REQUEST_19: return "HG_REQUEST_19";
    case HG_REQUEST_20: return "HG_REQUEST_20";
    case HG_SET_IDLE: return "HG_SET_IDLE";
    default: return "HG_" + std::to_string(opcode);
    }
}

// The panel counterpart of DispatchName, which ModuleCall::Describe uses for calls into the panel
// side.
std::string PanelDispatchName(int32_t opcode) {
    switch (opcode) {
    case GO_INITIALISE: return "GO_INITIALISE";
    case GO_CLOSE: return "GO_CLOSE";
    case GO_PAINT: return "GO_PAINT";
    case GO_POINT_EVENT_3: return "GO_POINT_EVENT_3";
    case GO_POINT_EVENT_4: return "GO_POINT_EVENT_4";
    case GO_POINT_EVENT_5: return "GO_POINT_EVENT_5";
    case GO_DSP_MESSAGE: return "GO_DSP_MESSAGE";
    case GO_PIN_CHANGED: return "GO_PIN_CHANGED";
    case GO_NOTIFY_8: return "GO_NOTIFY_8";
    case GO_NOTIFY_9: return "GO_NOTIFY_9";
    case GO_IDLE: return "GO_IDLE";
    case GO_PIN_CONNECTED: return "GO_PIN_CONNECTED";
    case GO_PIN_DISCONNECTED: return "GO_PIN_DISCONNECTED";
    default: return "GO_" + std::to_string(opcode);
    }
}

}  // namespace vxhost
