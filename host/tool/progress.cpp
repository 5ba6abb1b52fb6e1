/*
 * Rate-limits a render's status line by wall clock: calls before the next due time only read the
 * clock, and the closing line appears only if an earlier one did.
 */
#include "progress.h"

#include <cstdio>

namespace vxtool {

Progress::Progress(std::ostream& out, bool terminal, int64_t total, double sample_rate)
    : m_out(out),
      m_terminal(terminal),
      m_total(total),
      m_sample_rate(sample_rate),
      m_start(Clock::now()),
      m_next(m_start + std::chrono::seconds(1)) {}

void Progress::Update(int64_t done) {
    const Clock::time_point now = Clock::now();
    if (now < m_next) return;
    // Counted from now, not from the old due time, so a long gap between calls causes no burst of
    // catch-up lines.
    m_next = now + std::chrono::seconds(1);
    Print(done);
}

void Progress::Finish() {
    if (!m_printed) return;
    Print(m_total);
    if (m_terminal) m_out << '\n';
    m_out.flush();
}

void Progress::Print(int64_t done) {
    char line[128];
    std::snprintf(line, sizeof line, "vxhost: rendered %.1f s of %.1f s (%d%%)",
                  done / m_sample_rate, m_total / m_sample_rate,
                  static_cast<int>(100.0 * done / m_total));
    if (m_terminal)
        m_out << '\r' << line << std::flush;
    else
        m_out << line << '\n' << std::flush;
    m_printed = true;
}

}  // namespace vxtool
