// libFuzzer target: a standard MIDI file of any bytes, read by ReadMidiFile
// from a file in a temporary folder (its own check of the chunks, then
// libsmf). It must either give messages in time order, each a packed word
// a MIDI pin can carry at a clock within reach, or throw ToolError with a
// one-line message that starts with the file's path.
//
// libsmf is the system's library, not built with the sanitizers: what it
// does inside its own code is seen only where it calls the C library.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_scratch_file.h"
#include "midi_file.h"
#include "tool_error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MakeScratchFile("fuzz_midi_file_", "input.mid");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz::WriteScratchFile(data, size);
    try {
        const std::vector<vxhost::TimedMidi> messages = vxtool::ReadMidiFile(path, 44100);
        int64_t last = 0;
        for (const vxhost::TimedMidi& m : messages) {
            FUZZ_CHECK(m.clock >= last);
            last = m.clock;
            const uint32_t word = static_cast<uint32_t>(m.message);
            const uint32_t status = word & 0xFF;
            FUZZ_CHECK(status >= 0x80 && status != 0xF0 && status != 0xF7 && status != 0xFF);
            FUZZ_CHECK((word >> 24) == 0);
        }
    } catch (const vxtool::ToolError& e) {
        const std::string message = e.what();
        FUZZ_CHECK(message.compare(0, path.size() + 2, path + ": ") == 0);
        FUZZ_CHECK(message.find('\n') == std::string::npos);
    }
    return 0;
}
