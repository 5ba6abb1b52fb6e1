// The processor's floating-point setting held at its default for one stretch
// of code, and the caller's setting put back afterwards.
//
// This tree builds all float and double arithmetic for SSE, whose control
// and status word (MXCSR) decides the rounding, flush-to-zero and which
// exceptions trap. A module whose results are defined to the last bit (they
// assume round to nearest) cannot run under whatever setting its caller left,
// and must not leave a setting of its own behind on the caller's thread
// either. So it holds one of these in a local for the duration of a call:
//
//   void Process(int32_t offset, int32_t frames) {
//       const vx::DefaultFloatSetting fp;  // round to nearest until return
//       ...
//   }
//
// The saved word includes the caller's exception flags, so the flags our
// arithmetic raises vanish with the restore: the caller sees exactly the
// setting and the flags it had.
#pragma once

#include <xmmintrin.h>

#include <cstdint>

namespace vx {

class DefaultFloatSetting {
public:
    // Every exception masked, round to nearest (ties to even), no flush to
    // zero, no denormals-are-zero, no flags raised.
    static constexpr uint32_t kDefault = 0x1F80;

    DefaultFloatSetting() : m_saved(_mm_getcsr()) { _mm_setcsr(kDefault); }
    ~DefaultFloatSetting() { _mm_setcsr(m_saved); }
    DefaultFloatSetting(const DefaultFloatSetting&) = delete;
    DefaultFloatSetting& operator=(const DefaultFloatSetting&) = delete;

private:
    const uint32_t m_saved;
};

}  // namespace vx
