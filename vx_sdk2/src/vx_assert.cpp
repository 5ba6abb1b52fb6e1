/*
 * Reports a failed check on stderr, then aborts, so control never returns to the caller.
 */
#include "vx_sdk2/vx_assert.h"

#include <cstdio>
#include <cstdlib>

namespace vx {

void AssertionFailed(const char* text, const char* source, int line) {
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", text, source, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace vx
