/*
 * Draws the test inputs: pin values, audio buffers and MIDI messages, all from the caller's
 * Random. Range::Tame keeps to ordinary values, while Range::Wild mixes in special floats, extreme
 * integers, odd texts and raw MIDI words. The order of draws matters: adding or removing one
 * shifts what later calls get from the same seed.
 */
#include "pin_values.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "vx_host/enum_list.h"

namespace validator {

// Built on the first call and shared by reference afterwards, by single values and sample buffers
// alike.
const std::vector<float>& SpecialFloats() {
    static const std::vector<float> specials = {
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        1e30f,
        -1e30f,
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
        1e-39f,  // denormal
        -3e-40f,
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        0.0f,
        -0.0f,
    };
    return specials;
}

namespace {

float TameVolts(Random& random) { return static_cast<float>(random.Uniform(-10.0, 10.0)); }

// Half of the draws stay tame, so ordinary values keep turning up between the special ones.
float WildFloat(Random& random) {
    if (random.Chance(0.5)) return TameVolts(random);
    const std::vector<float>& s = SpecialFloats();
    return s[random.Below(static_cast<uint32_t>(s.size()))];
}

// A wild draw still gives a tame text four times in ten. Otherwise it is a run of 300 to 999 'x',
// a path, or up to 40 arbitrary bytes; these start at 1, so no zero byte ends the text early.
std::string RandomText(Random& random, Range range) {
    static const char* const kTame[] = {"", "a", "rulefile.txt", "Value", "1,2,3"};
    if (range == Range::Tame || random.Chance(0.4)) return kTame[random.Below(5)];
    switch (random.Below(3)) {
    case 0: return std::string(300 + random.Below(700), 'x');
    case 1: return "../no/such/folder/rules.txt";
    default: {
        std::string text;
        const int32_t n = random.Between(1, 40);
        for (int32_t i = 0; i < n; ++i) text += static_cast<char>(random.Between(1, 255));
        return text;
    }
    }
}

}  // namespace

// Never returns an empty list, so callers may draw an index from its size. Duplicates may occur
// and are drawn more often.
std::vector<int32_t> ChoiceValues(const vxhost::PinInfo& pin, Range range) {
    const vxhost::EnumList list = vxhost::EnumList::Parse(pin.extra);
    std::vector<int32_t> values;
    if (list.is_range) {
        // Both ends and the midpoint stand for the range: 0 to 10 gives 0, 10 and 5.
        values = {list.low, list.high, list.low + (list.high - list.low) / 2};
    } else {
        for (const vxhost::EnumItem& item : list.items) values.push_back(item.value);
    }
    if (values.empty()) values = {0, 1, 2, 3};  // a list the panel side fills
    if (range == Range::Wild) {
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        // Copied out before the loop, because push_back may reallocate and invalidate the
        // iterators. For a list 0 to 3 the neighbours added are -1 and 4; one that falls outside
        // 16 bits is dropped.
        const int32_t lo = *low, hi = *high;
        for (int32_t v : {lo - 1, hi + 1, -1, 1000, INT16_MIN, INT16_MAX})
            if (v >= INT16_MIN && v <= INT16_MAX) values.push_back(v);
    }
    return values;
}

// Strings fill text and the other handled types fill number; a datatype without a case returns the
// value as constructed.
vxhost::PinValue RandomPinValue(const vxhost::PinInfo& pin, Random& random, Range range) {
    vxhost::PinValue value;
    switch (pin.datatype) {
    case DT_FLOAT32:
    case DT_FSAMPLE:
        value.number = range == Range::Tame ? TameVolts(random) : WildFloat(random);
        break;
    case DT_CHOICE: {
        const std::vector<int32_t> values = ChoiceValues(pin, range);
        value.number = values[random.Below(static_cast<uint32_t>(values.size()))];
        break;
    }
    case DT_INT32:
        if (range == Range::Wild && random.Chance(0.3)) {
            static const int32_t kExtreme[] = {INT32_MIN, INT32_MAX, -1, 0, 1 << 24};
            value.number = kExtreme[random.Below(5)];
        } else {
            value.number = random.Between(0, 16);
        }
        break;
    case DT_BOOLEAN:
        value.number = random.Below(2);
        break;
    case DT_STRING:
        value.text = RandomText(random, range);
        break;
    default:
        break;
    }
    return value;
}

void FillSamples(Random& random, float* buffer, int32_t frames, Range range) {
    // Drawn once per call, so each buffer has its own loudness and the tame noise stays within -1
    // to 1.
    const float level = static_cast<float>(random.Uniform(0.0, 1.0));
    const auto noise = [&] { return level * static_cast<float>(random.Uniform(-1.0, 1.0)); };
    if (range == Range::Tame) {
        for (int32_t i = 0; i < frames; ++i) buffer[i] = noise();
        return;
    }
    const std::vector<float>& s = SpecialFloats();
    // Drawn before the pattern is chosen, though only the held-value pattern uses it.
    const float special = s[random.Below(static_cast<uint32_t>(s.size()))];
    switch (random.Below(4)) {
    case 0:  // tame
        for (int32_t i = 0; i < frames; ++i) buffer[i] = noise();
        break;
    case 1:  // one special value held over the block
        std::fill(buffer, buffer + frames, special);
        break;
    case 2:  // noise with specials sprinkled in
        for (int32_t i = 0; i < frames; ++i)
            buffer[i] = random.Chance(0.05) ? s[random.Below(static_cast<uint32_t>(s.size()))]
                                            : noise();
        break;
    default:  // huge noise
        // The product stays finite, since 1e30 is well below the largest float.
        for (int32_t i = 0; i < frames; ++i) buffer[i] = noise() * 1e30f;
        break;
    }
}

// Packs the status in the low byte, then the two data bytes: 0x90, 60 and 100 give 0x643C90. One
// wild message in five is a raw random word instead, so its bytes need not form a valid message.
int32_t RandomMidi(Random& random, Range range) {
    if (range == Range::Wild && random.Chance(0.2)) return static_cast<int32_t>(random.Next());
    const int32_t status = random.Between(0x80, 0xFF);
    const int32_t data1 = random.Between(0, 127);
    const int32_t data2 = random.Between(0, 127);
    return status | (data1 << 8) | (data2 << 16);
}

}  // namespace validator
