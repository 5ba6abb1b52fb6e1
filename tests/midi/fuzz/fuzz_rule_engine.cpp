// libFuzzer target: a rule file and a message stream of any bytes through
// the engine. The input is rule-file text, a zero byte, then messages of
// five bytes each (clock step, packed word in little-endian order). Every
// word the engine sends must be legal MIDI, stamped no earlier than the
// clock.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_checks.h"
#include "midi_rule_engine.h"
#include "midi_rule_file.h"

namespace {

class CheckingSink : public midi_rules::MidiSink {
public:
    uint32_t clock = 0;
    uint32_t Clock() override { return clock; }
    void Send(uint32_t word, uint32_t time_stamp) override {
        FUZZ_CHECK((word >> 24) == 0);
        FUZZ_CHECK((word & 0x80u) != 0);
        FUZZ_CHECK((word & 0x808000u) == 0);
        FUZZ_CHECK(time_stamp >= clock);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace midi_rules;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    RuleTable rules;
    if (split != std::string_view::npos) ReadRuleText(input.substr(0, split), rules);
    const size_t start = split == std::string_view::npos ? size : split + 1;

    CheckingSink sink;
    MidiRuleEngine engine(rules, sink);
    for (size_t i = start; i + 5 <= size; i += 5) {
        sink.clock += data[i];
        const uint32_t word = uint32_t(data[i + 1]) | uint32_t(data[i + 2]) << 8 |
                              uint32_t(data[i + 3]) << 16 | uint32_t(data[i + 4]) << 24;
        // A stamp up to 3 samples early, as a late event would carry.
        engine.OnMidiMessage(sink.clock - (data[i + 4] & 3u), word);
    }
    return 0;
}
