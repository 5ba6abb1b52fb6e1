// The operating-system services a module may call, standing in for them on
// this machine. Modules call the service side; the host installs what the
// services answer (directories, message sinks, loaded executables, canvases).
// One shared library, so that the host and every deliverable see one state.
#pragma once

#include <cstdint>
#include <string>

#define VXP_API __attribute__((visibility("default")))

namespace vxp {

// ---- System directory for cached files -----------------------------------
// Copies the directory into buffer (bounded by size, always terminated) and
// returns its length; when the buffer is too small, returns the size needed
// (terminator included) and writes an empty text. A directory the host set
// wins; else $VX_SYSTEM_DIR when set, else a per-user cache directory
// ($XDG_CACHE_HOME/vantorix, else $HOME/.cache/vantorix). The two defaults
// are created when missing.
VXP_API uint32_t GetSystemDirectory(char* buffer, uint32_t size);
VXP_API void SetSystemDirectory(const std::string& path);  // empty: back to the default
VXP_API std::string SystemDirectory();

// ---- Message boxes ---------------------------------------------------------
typedef void (*MessageSink)(void* context, const char* text, const char* caption);
// Shows a message with an OK button and no owner window; returns 1 (OK).
VXP_API int32_t MessageBox(const char* text, const char* caption);
// Installs where messages go; null restores the default (standard error).
VXP_API void SetMessageSink(MessageSink sink, void* context);

// ---- Text conversion -------------------------------------------------------
// Converts UTF-16 text (src_units units, or up to its zero when negative) to
// the system code page, Windows-1252; characters it cannot hold become '?'.
// Writes at most dst_size bytes, always zero-terminated when dst_size > 0,
// and returns the number of bytes written before the terminator.
VXP_API int32_t WideToCodePage(const char16_t* src, int32_t src_units, char* dst, int32_t dst_size);

// ---- Loaded executables ----------------------------------------------------
// Answers whether an executable of this name (compared without case) is
// loaded in the process, from what the host registered.
VXP_API bool IsExecutableLoaded(const char* name);
VXP_API void RegisterLoadedExecutable(const std::string& name);
VXP_API void ClearLoadedExecutables();

// ---- Drawing ---------------------------------------------------------------
// A canvas the host provides for a device-context handle: 32-bit pixels
// holding colours as 0x00BBGGRR, row after row.
struct Canvas {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
};
struct Rect {
    int32_t left, top, right, bottom;  // right and bottom exclusive
};
typedef uintptr_t Brush;
VXP_API void RegisterCanvas(int32_t device_context, Canvas* canvas);  // null removes it
VXP_API Brush CreateSolidBrush(uint32_t colour);
VXP_API void DeleteBrush(Brush brush);
// Fills the rectangle, clipped to the canvas, with the brush's colour;
// returns false for an unknown canvas or brush.
VXP_API bool FillRect(int32_t device_context, const Rect& rect, Brush brush);

}  // namespace vxp
