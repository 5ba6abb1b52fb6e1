// CRC-32 of a run of bytes, for the check kept beside the table file: the
// common CRC-32 (reflected polynomial 0xEDB88320, register started and
// ended inverted; "123456789" gives 0xCBF43926). It finds for certain every
// change confined to 32 neighbouring bits (a bit flipped, a value changed)
// and any other change but once in 2^32 times. Eight bytes a step through
// eight tables built at compile time, so that the 2.5 MB file costs about a
// millisecond; the words are read little-endian, as the table file is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace osc {

namespace crc32_tables {

// Table 0: one byte shifted through the register; table s: a byte followed
// by s zero bytes.
struct Tables {
    uint32_t t[8][256];
};

constexpr Tables Make() {
    Tables tables{};
    auto& t = tables.t;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (int s = 1; s < 8; ++s) {
        for (uint32_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFu];
    }
    return tables;
}

inline constexpr Tables kTables = Make();

}  // namespace crc32_tables

// Add the bytes in order, in as many pieces as suit; Value is the CRC of
// everything added so far.
class Crc32 {
public:
    void Add(const void* data, size_t size) {
        const auto& t = crc32_tables::kTables.t;
        const unsigned char* p = static_cast<const unsigned char*>(data);
        uint32_t c = m_register;
        for (; size >= 8; p += 8, size -= 8) {
            uint32_t low, high;
            std::memcpy(&low, p, 4);
            std::memcpy(&high, p + 4, 4);
            low ^= c;
            c = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^
                t[4][low >> 24] ^ t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^
                t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
        }
        for (; size > 0; ++p, --size) c = (c >> 8) ^ t[0][(c ^ *p) & 0xFFu];
        m_register = c;
    }
    uint32_t Value() const { return ~m_register; }

private:
    uint32_t m_register = 0xFFFFFFFFu;
};

}  // namespace osc
