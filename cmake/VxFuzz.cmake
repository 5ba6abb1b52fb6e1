# libFuzzer targets, built with clang (the main tree is built with g++) for
# the same 32-bit x86 target, with AddressSanitizer and UBSan:
#
#   vx_add_fuzz_target(<name> SOURCES <files...> [INCLUDES <dirs...>]
#                      [DEFINES <NAME=value...>] [FLAGS <args...>]
#                      CORPUS <dir> [RUNS <n>] [TEST_PREFIX <prefix>])
#
# builds <name> in the folder fuzz/ of the current binary folder and adds the CTest test
# "<prefix>.fuzz.<name>": a short run from a fixed seed over the committed
# corpus. New inputs libFuzzer finds go to a scratch folder in the build
# tree, never into the committed corpus. Longer runs: see
# tests/midi/fuzz/README.md. DEFINES are given to every source; FLAGS go to
# clang++ after the sources (system include folders, libraries, linker
# options).
#
# The targets are built only when a clang++ is found that links a 32-bit
# libFuzzer program (Debian: clang and libclang-rt-14-dev); VX_FUZZ_CXX
# names it and VX_FUZZ_FOUND says whether it works.
include_guard(GLOBAL)

find_program(VX_FUZZ_CXX NAMES clang++ clang++-14)
# Cached, so that every folder sees the flags, not only the first to include
# this file (the include guard skips it in the others).
set(VX_FUZZ_FLAGS -m32 -msse2 -mfpmath=sse -ffp-contract=off -std=c++17 -g -O1
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
    CACHE INTERNAL "clang++ flags of the fuzz targets")

if(VX_FUZZ_CXX AND NOT DEFINED VX_FUZZ_FOUND)
  set(probe_dir ${CMAKE_BINARY_DIR}/fuzz_probe)
  file(WRITE ${probe_dir}/probe.cpp
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(
    COMMAND ${VX_FUZZ_CXX} ${VX_FUZZ_FLAGS} probe.cpp -o probe
    WORKING_DIRECTORY ${probe_dir}
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(VX_FUZZ_FOUND ON CACHE INTERNAL "clang++ builds 32-bit libFuzzer targets")
  else()
    set(VX_FUZZ_FOUND OFF CACHE INTERNAL "clang++ builds 32-bit libFuzzer targets")
  endif()
endif()
if(NOT VX_FUZZ_FOUND)
  message(STATUS "No clang++ that links 32-bit libFuzzer targets: fuzz targets not built")
endif()

function(vx_add_fuzz_target name)
  if(NOT VX_FUZZ_FOUND)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS;RUNS;TEST_PREFIX" "SOURCES;INCLUDES;DEFINES;FLAGS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  # Beside the target's name, not on it: the build tool keeps the two apart.
  set(output_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
  set(output ${output_dir}/${name})
  file(MAKE_DIRECTORY ${output_dir})
  set(sources)
  foreach(s ${ARG_SOURCES})
    get_filename_component(s ${s} ABSOLUTE)
    list(APPEND sources ${s})
  endforeach()
  # A changed header in an include folder rebuilds the target.
  set(includes)
  set(headers)
  foreach(d ${ARG_INCLUDES})
    list(APPEND includes -I${d})
    file(GLOB_RECURSE found ${d}/*.h)
    list(APPEND headers ${found})
  endforeach()
  set(defines)
  foreach(d ${ARG_DEFINES})
    list(APPEND defines -D${d})
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND ${VX_FUZZ_CXX} ${VX_FUZZ_FLAGS} ${defines} ${includes} ${sources} ${ARG_FLAGS} -o ${output}
    DEPENDS ${sources} ${headers}
    COMMENT "Building fuzz target ${name} with ${VX_FUZZ_CXX}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${output})
  set(scratch ${output_dir}/${name}_found)
  file(MAKE_DIRECTORY ${scratch})
  add_test(NAME ${ARG_TEST_PREFIX}.fuzz.${name}
    COMMAND ${output} -seed=1 -runs=${ARG_RUNS} -max_len=4096 ${scratch} ${ARG_CORPUS})
endfunction()
