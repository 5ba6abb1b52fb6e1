// Pieces of a panel side that work on its panel pins: pin access by panel
// index, the pins a panel side adds itself, the counting of repeating
// inputs, and the two guards against the host reporting a module's own
// writes back to it as pin changes (during the write or after it):
//
//   BusyGuardedGui   an `m_busy` counter: a guarded computation or write runs
//                    only while no other one runs (BusyScope).
//   FlagGuardedGui   an `m_updating` flag that blocks every notification
//                    arriving while a computation runs (UpdatingScope), and a
//                    memory of the module's last write per pin, so that a
//                    report arriving after the computation that only repeats
//                    that write is recognised and ignored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vx_sdk2/VXGUI_base.h"

namespace vx {

// A pin that a panel side adds with HG_ADD_PIN; it takes the next panel index.
struct AddedPin {
    int32_t datatype;
    int32_t direction;
    const char* name;
};

// The inputs of a repeating pin: the panel pins first to first + count - 1.
// The host's last copy of the pin is the spare, unconnected one and is not
// counted, so with f fixed pins before the repeating one and c pins in all,
// the inputs are f to c - 2 and count is c - f - 1 (0 with only the spare).
struct RepeatingInputs {
    int32_t first;
    int32_t count;
};
RepeatingInputs CountRepeatingInputs(int32_t fixed_pins, int32_t pin_count);

class PanelGui : public VXGUI_base {
public:
    using VXGUI_base::VXGUI_base;

protected:
    float ReadFloat(int32_t pin) { return GetPin(pin)->GetFloat(); }
    // Bool and choice pins are read as a 32-bit integer too.
    int32_t ReadInt(int32_t pin) { return GetPin(pin)->GetInt(); }
    void WriteFloat(int32_t pin, float value) { GetPin(pin)->SetFloat(value); }
    void WriteInt(int32_t pin, int32_t value) { GetPin(pin)->SetInt(value); }
    // Reads the float pin into stored and answers true when its value differs
    // from the one stored (an exact comparison: a NaN never equals, so it is
    // always taken); false, storing nothing, when they are equal, as they are
    // for a late report of the module's own write.
    bool ReadIfChanged(int32_t pin, float& stored) {
        const float value = ReadFloat(pin);
        if (value == stored) return false;
        stored = value;
        return true;
    }
    // Replaces the list text of a choice pin (HG_SET_LIST_TEXT, value 0).
    void SetListText(int32_t pin, const char* text) {
        CallHost(HG_SET_LIST_TEXT, pin, 0, const_cast<char*>(text));
    }
    // Asks the host for repeated idle calls (GO_IDLE), or stops them.
    void SetIdleCalls(bool on) { CallHost(HG_SET_IDLE, on ? 1 : 0); }
    // Every panel pin, repeated copies included (HG_PIN_COUNT).
    int32_t PinCount() { return CallHost(HG_PIN_COUNT); }
    RepeatingInputs CurrentRepeatingInputs(int32_t fixed_pins) {
        return CountRepeatingInputs(fixed_pins, PinCount());
    }
    // Adds the pins in order. Only a new instance adds pins: a restored one
    // has them already.
    template <std::size_t N>
    void AddPanelPins(const AddedPin (&pins)[N]) {
        for (const AddedPin& pin : pins) AddPin(pin.datatype, pin.direction, pin.name);
    }
};

// Holds a re-entrancy counter raised for as long as the scope lives, when it
// was 0 or less on entry; otherwise the guarded work is to be skipped.
class BusyScope {
public:
    explicit BusyScope(int32_t& busy) : m_busy(busy), m_entered(busy <= 0) {
        if (m_entered) ++m_busy;
    }
    ~BusyScope() {
        if (m_entered) --m_busy;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    bool Entered() const { return m_entered; }

private:
    int32_t& m_busy;
    bool m_entered;
};

class BusyGuardedGui : public PanelGui {
public:
    using PanelGui::PanelGui;

protected:
    // Writes value to pin unless a guarded computation or write is running.
    void WritePinGuarded(int32_t pin, float value);

    int32_t m_busy = 0;
};

// Sets a busy flag for as long as the scope lives, when it was clear on
// entry; otherwise the notification is to be dropped. Cleared on every way out.
class UpdatingScope {
public:
    explicit UpdatingScope(bool& updating) : m_updating(updating), m_entered(!updating) {
        if (m_entered) m_updating = true;
    }
    ~UpdatingScope() {
        if (m_entered) m_updating = false;
    }
    UpdatingScope(const UpdatingScope&) = delete;
    UpdatingScope& operator=(const UpdatingScope&) = delete;

    bool Entered() const { return m_entered; }

private:
    bool& m_updating;
    bool m_entered;
};

class FlagGuardedGui : public PanelGui {
public:
    using PanelGui::PanelGui;

protected:
    // Writes value to pin and remembers it as this module's last write
    // there (before the host is called, since it may report the write back
    // at once).
    void WriteAndRemember(int32_t pin, float value);
    // Reads the changed pin into value. False when the value is bit for bit
    // the one this module last wrote to the pin: a late report of its own
    // write, which must not turn the computation around. A different value
    // comes from outside and makes the module forget its write there, so
    // that a later outside change back to that value counts again.
    bool ReadChange(VXGuiPin& pin, float& value);

    bool m_updating = false;

private:
    // The last write per pin, for the first kRememberedPins panel indexes
    // (enough for a small panel side). Fixed storage, so that a
    // notification never allocates.
    static constexpr int32_t kRememberedPins = 8;
    struct LastWrite {
        bool valid = false;
        uint32_t bits = 0;
    };
    LastWrite* Remembered(int32_t pin) {
        return pin >= 0 && pin < kRememberedPins ? &m_last_written[pin] : nullptr;
    }
    LastWrite m_last_written[kRememberedPins];
};

}  // namespace vx
