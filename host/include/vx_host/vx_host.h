// libvxhost: everything a user of the host needs.
#pragma once

#include "vx_host/audio_side.h"
#include "vx_host/callback.h"
#include "vx_host/config.h"
#include "vx_host/enum_list.h"
#include "vx_host/error.h"
#include "vx_host/host.h"
#include "vx_host/instance.h"
#include "vx_host/library.h"
#include "vx_host/panel_post.h"
#include "vx_host/panel_side.h"
#include "vx_host/pin.h"
#include "vx_host/pin_store.h"
#include "vx_host/process_pointer.h"
#include "vx_host/transcript.h"
#include "vx_host/values.h"
