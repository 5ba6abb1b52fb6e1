// Framework invariants. A build with assertions (VX_ASSERTIONS=1) stops the
// program on a broken condition, printing the condition's text, the source
// it belongs to and the line. A build without them skips the check; where a
// check guards an array or a pointer, the caller uses VX_GUARD so that the
// guarded operation is skipped as well.
#pragma once

#ifndef VX_ASSERTIONS
#define VX_ASSERTIONS 1
#endif

namespace vx {
[[noreturn]] void AssertionFailed(const char* text, const char* source, int line);
}

#if VX_ASSERTIONS
// Checks cond; on failure stops with text, source and line.
#define VX_ASSERT(cond, text, source, line) \
    ((cond) ? (void)0 : ::vx::AssertionFailed(text, source, line))
// As VX_ASSERT, and yields cond so that the caller can skip what it guards.
#define VX_GUARD(cond, text, source, line) \
    ((cond) ? true : (::vx::AssertionFailed(text, source, line), false))
#else
#define VX_ASSERT(cond, text, source, line) ((void)0)
#define VX_GUARD(cond, text, source, line) (static_cast<bool>(cond))
#endif
