// The host's own sample buffers, with guard bytes on both sides: every
// allocation holds kGuardBytes of a known pattern before and after the
// samples, so that a module writing past either end of a pin buffer is
// caught (GuardsIntact). In AddressSanitizer builds the guards are poisoned
// instead, and any access to them is reported at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VX_GUARDS_POISONED 1
#else
#define VX_GUARDS_POISONED 0
#endif

namespace vxhost {

constexpr size_t kGuardBytes = 64;  // a multiple of 16: the samples stay aligned
constexpr unsigned char kGuardByte = 0xA5;

template <typename T>
struct GuardedAllocator {
    using value_type = T;
    GuardedAllocator() = default;
    template <typename U>
    GuardedAllocator(const GuardedAllocator<U>&) {}

    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        auto* block = static_cast<unsigned char*>(::operator new(bytes + 2 * kGuardBytes));
        std::memset(block, kGuardByte, kGuardBytes);
        std::memset(block + kGuardBytes + bytes, kGuardByte, kGuardBytes);
#if VX_GUARDS_POISONED
        ASAN_POISON_MEMORY_REGION(block, kGuardBytes);
        ASAN_POISON_MEMORY_REGION(block + kGuardBytes + bytes, kGuardBytes);
#endif
        return reinterpret_cast<T*>(block + kGuardBytes);
    }
    void deallocate(T* p, size_t n) {
        unsigned char* block = reinterpret_cast<unsigned char*>(p) - kGuardBytes;
#if VX_GUARDS_POISONED
        ASAN_UNPOISON_MEMORY_REGION(block, n * sizeof(T) + 2 * kGuardBytes);
#else
        (void)n;
#endif
        ::operator delete(block);
    }
    template <typename U>
    bool operator==(const GuardedAllocator<U>&) const { return true; }
    template <typename U>
    bool operator!=(const GuardedAllocator<U>&) const { return false; }
};

using SampleBuffer = std::vector<float, GuardedAllocator<float>>;

// Whether both guards of the buffer's allocation still hold their pattern
// (always true for a buffer that was never allocated, and in sanitizer
// builds, where touching a guard is reported where it happens).
inline bool GuardsIntact(const SampleBuffer& buffer) {
#if VX_GUARDS_POISONED
    (void)buffer;
    return true;
#else
    if (buffer.capacity() == 0) return true;
    const auto* samples = reinterpret_cast<const unsigned char*>(buffer.data());
    const unsigned char* guards[2] = {samples - kGuardBytes,
                                      samples + buffer.capacity() * sizeof(float)};
    for (const unsigned char* guard : guards)
        for (size_t i = 0; i < kGuardBytes; ++i)
            if (guard[i] != kGuardByte) return false;
    return true;
#endif
}

}  // namespace vxhost
