// VXGUI_base: the base class of every module's panel side. It owns the
// record the host drives, turns panel dispatcher opcodes into virtual calls
// with empty defaults, and hands out VXGuiPin, the handle through which one
// panel pin's value is read and written with host requests.
#pragma once

#include <cstdint>
#include <string>

#include "vx_sdk2/vx_records.h"

class VXGUI_base;

// A point the host passes with the point notifications, by value.
struct VXPoint {
    int32_t x;
    int32_t y;
};

// Handle on one panel pin: its panel index and the panel object whose host
// callback serves the requests. Every operation is one or two host requests.
class VXGuiPin {
public:
    VXGuiPin(int32_t index, VXGUI_base* owner) : m_index(index), m_owner(owner) {}

    int32_t GetInt();
    float GetFloat();
    void SetInt(int32_t v);
    void SetFloat(float f);
    void SetText(const std::string& text);
    // A copy of the host's text; empty when the host has none.
    std::string GetText();
    // The pin's enumeration list; empty when the host reports no text.
    std::u16string GetListText();

    int32_t GetIndex() const { return m_index; }
    VXGUI_base* GetOwner() const { return m_owner; }

private:
    int32_t m_index;
    VXGUI_base* m_owner;
};

class VXGUI_base {
public:
    VXGUI_base(VXHostCallback host, int32_t host_data);

    // Virtual operations, in the order the boundary fixes.
    virtual ~VXGUI_base();
    virtual int32_t Dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt);
    virtual void Initialise(bool restored);
    virtual void Close();
    virtual void Paint(int32_t hdc, int32_t* size);
    virtual void OnPointEvent3(void* ptr, int32_t word, VXPoint point);
    virtual void OnPointEvent4(void* ptr, int32_t word, VXPoint point);
    virtual void OnPointEvent5(void* ptr, int32_t word, VXPoint point);
    virtual void OnNotify8(void* ptr);
    virtual void OnNotify9(void* ptr);
    virtual bool OnIdle();
    virtual void OnPinConnected(int32_t index);
    virtual void OnPinDisconnected(int32_t index);
    virtual void OnDspMessage(int32_t id, int32_t size, void* data);
    virtual void OnPinChanged(VXGuiPin& pin);

    int32_t CallHost(int32_t opcode, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
    // The library's one shared pin handle, set to {index, this}. The next
    // GetPin of any panel object in the library overwrites it.
    VXGuiPin* GetPin(int32_t index);
    // Adds a panel pin, which takes the next panel index; returns the host's answer.
    int32_t AddPin(int32_t datatype, int32_t direction, const char* name);
    // Hook called after the pin list may have changed.
    void PinListUpdated() {}
    void Request18(void* ptr);
    void Request19(void* ptr);
    bool Request20(void* ptr);

    VXGuiRecord* Record() { return &m_record; }

    static int32_t DispatchEntry(VXGuiRecord* record, int32_t opcode, int32_t index,
                                 int32_t value, void* ptr, float opt);

private:
    VXHostCallback vxaudioMaster;
    VXGuiRecord m_record;
};
