// The audio pins whose every sample the host keeps (1.0 = 10 V).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vx_host/instance.h"

namespace vxhost {

class Recordings {
public:
    // Keeps the pin's samples from the next block on (once per pin).
    void Add(Instance& instance, int32_t pin);
    // The samples kept of the pin called pin, or null when it is not recorded.
    const std::vector<float>* Find(const std::string& instance, const std::string& pin) const;
    // Appends the last block (frames samples) of every recorded pin.
    void Append(int32_t frames);

private:
    struct Entry {
        Instance* instance = nullptr;
        int32_t pin = -1;
        std::vector<float> samples;
    };
    std::vector<Entry> m_entries;
};

}  // namespace vxhost
