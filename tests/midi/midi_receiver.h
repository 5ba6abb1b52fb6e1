// A receiving instrument as MIDI 1.0 describes it, reduced to the state a
// message stream leaves behind: per channel, the notes, pressures, program
// and pitch bend, every ordinary controller, and the registered and
// non-registered parameters with the values that data entry gave them.
// Parameter numbers are selected with 101/100 (registered) and 99/98
// (non-registered), which also choose which of the two families data entry
// acts on; a value MSB (6) sets the value with its LSB reset to 0, a value
// LSB (38) sets the low seven bits, 96 and 97 step the value by one.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

namespace midi_test {

class MidiReceiver {
public:
    void Receive(uint32_t word) {
        const int status = int(word & 0xF0), channel = int(word & 0x0F);
        const int d1 = int((word >> 8) & 0x7F), d2 = int((word >> 16) & 0x7F);
        if (status < 0x80 || status == 0xF0) return;
        Channel& c = m_channels[channel];
        switch (status) {
        case 0x80: c.notes.erase(d1); break;
        case 0x90:
            if (d2 == 0) c.notes.erase(d1);
            else c.notes[d1] = d2;
            break;
        case 0xA0: c.key_pressure[d1] = d2; break;
        case 0xB0: Controller(c, d1, d2); break;
        case 0xC0: c.program = d1; break;
        case 0xD0: c.pressure = d1; break;
        default: c.bend = d1 + 128 * d2; break;
        }
    }

    bool operator==(const MidiReceiver& o) const { return m_channels == o.m_channels; }

    std::string Describe() const {
        std::ostringstream os;
        for (const auto& [n, c] : m_channels) {
            os << "ch" << n + 1 << ": prog " << c.program << " bend " << c.bend << " family "
               << c.family << " sel " << c.rpn[0] << "/" << c.rpn[1] << " " << c.nrpn[0] << "/"
               << c.nrpn[1] << " params";
            for (const auto& [k, v] : c.values)
                os << " " << std::get<0>(k) << ":" << std::get<1>(k) << "." << std::get<2>(k)
                   << "=" << v;
            os << " cc";
            for (const auto& [k, v] : c.cc) os << " " << k << "=" << v;
            os << " notes " << c.notes.size() << "\n";
        }
        return os.str();
    }

private:
    enum Family { NONE, RPN, NRPN };
    using Parameter = std::tuple<int, int, int>;  // family, MSB, LSB

    struct Channel {
        std::map<int, int> notes, key_pressure, cc;
        int program = 0, pressure = 0, bend = 8192;
        int family = NONE;
        // Selected parameter numbers (MSB, LSB); 127/127 is "none".
        int rpn[2] = {127, 127}, nrpn[2] = {127, 127};
        std::map<Parameter, int> values;

        bool operator==(const Channel& o) const {
            return notes == o.notes && key_pressure == o.key_pressure && cc == o.cc &&
                   program == o.program && pressure == o.pressure && bend == o.bend &&
                   family == o.family && rpn[0] == o.rpn[0] && rpn[1] == o.rpn[1] &&
                   nrpn[0] == o.nrpn[0] && nrpn[1] == o.nrpn[1] && values == o.values;
        }
    };

    static void Controller(Channel& c, int cc, int v) {
        switch (cc) {
        case 101: c.rpn[0] = v, c.family = RPN; return;
        case 100: c.rpn[1] = v, c.family = RPN; return;
        case 99: c.nrpn[0] = v, c.family = NRPN; return;
        case 98: c.nrpn[1] = v, c.family = NRPN; return;
        default: break;
        }
        if (cc != 6 && cc != 38 && cc != 96 && cc != 97) {
            c.cc[cc] = v;
            return;
        }
        if (c.family == NONE) return;
        const int* number = c.family == RPN ? c.rpn : c.nrpn;
        int& value = c.values[Parameter(c.family, number[0], number[1])];
        if (cc == 6) value = v * 128;
        else if (cc == 38) value = (value & ~127) | v;
        else if (cc == 96) value = value < 16383 ? value + 1 : value;
        else value = value > 0 ? value - 1 : value;
    }

    std::map<int, Channel> m_channels;
};

}  // namespace midi_test
