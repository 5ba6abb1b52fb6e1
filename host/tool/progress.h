// The progress line of a render: nothing for a render that takes less than a
// second of wall-clock time; after that, about once a second, how much is
// done. On a terminal the line is rewritten in place.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

namespace vxtool {

class Progress {
public:
    Progress(std::ostream& out, bool terminal, int64_t total, double sample_rate);
    void Update(int64_t done);
    // Ends the line, if one was printed.
    void Finish();

private:
    void Print(int64_t done);

    using Clock = std::chrono::steady_clock;
    std::ostream& m_out;
    bool m_terminal;
    int64_t m_total;
    double m_sample_rate;
    Clock::time_point m_start;
    Clock::time_point m_next;
    bool m_printed = false;
};

}  // namespace vxtool
