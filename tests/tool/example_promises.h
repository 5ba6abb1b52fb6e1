// What each example patch in examples/ exists to show, checked on its
// render: one check per patch, looked up by the patch's file name.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tooltest {

// One render of an example: its recorded pins by "instance.pin" (as the
// patch names them), what the tool printed, and the patch's rate.
struct ExampleRender {
    std::map<std::string, std::vector<float>> audio;
    std::map<std::string, std::string> midi_files;  // recorded MIDI outputs: the file written
    std::vector<std::string> printed;  // standard output, line by line
    double sample_rate = 44100.0;
    const std::vector<float>& Audio(const std::string& name) const;
};

struct ExamplePromise {
    // Recorded pins that carry control values rather than sound: they may
    // go beyond full scale.
    std::set<std::string> control_outputs;
    std::function<void(const ExampleRender&)> check;
};

// The promise of the patch with this file name; null when it has none.
const ExamplePromise* FindExamplePromise(const std::string& patch_file);

}  // namespace tooltest
