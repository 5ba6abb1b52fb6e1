# Every deliverable is a 32-bit x86 library, so the whole tree (host, tests,
# benchmarks) is built for i386 with SSE2 arithmetic, which gives the same
# float results on every machine. Contraction into fused multiply-adds is off
# for the same reason.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(VX_ARCH_FLAGS "-m32 -msse2 -mfpmath=sse -ffp-contract=off")
set(CMAKE_C_FLAGS_INIT "${VX_ARCH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VX_ARCH_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
list(APPEND CMAKE_PREFIX_PATH /usr/lib/i386-linux-gnu/cmake)
# pkg-config searches the build machine's own architecture; the i386 .pc files
# (libsndfile) sit in the multiarch folder.
if(NOT "$ENV{PKG_CONFIG_PATH}" MATCHES "/usr/lib/i386-linux-gnu/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "/usr/lib/i386-linux-gnu/pkgconfig:$ENV{PKG_CONFIG_PATH}")
endif()
