# vx_add_module(<deliverable> SOURCES <files...> [EXTENSION vxp] [SDK 2150|legacy]
#               [LIBRARIES <libs...>] [OUTPUT_DIRECTORY <dir>])
# Builds one deliverable: a shared library named <deliverable>.vxm (or .vxp)
# in the common module folder, linked with its framework revision and
# exporting only the host entry points (`main` alone for the older interface,
# which links the older wrapper: SDK legacy). A deliverable built into the
# common folder (no OUTPUT_DIRECTORY) is part of the target `deliverables`.
set(VX_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/vx_exports.map)

function(vx_add_module name)
  cmake_parse_arguments(ARG "" "EXTENSION;SDK;OUTPUT_DIRECTORY" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_EXTENSION)
    set(ARG_EXTENSION vxm)
  endif()
  set(in_common_folder OFF)
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${VX_MODULE_OUTPUT_DIR})
    set(in_common_folder ON)
  endif()
  if(ARG_SDK STREQUAL "2150")
    set(sdk vx_sdk2_2150)
  elseif(ARG_SDK STREQUAL "legacy")
    set(sdk vx_sdk)
  else()
    set(sdk vx_sdk2)
  endif()
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${sdk} ${ARG_LIBRARIES})
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${VX_EXPORTS_MAP} -Wl,--no-undefined)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".${ARG_EXTENSION}"
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
    # A deliverable that links the platform library finds it beside itself,
    # whichever process loads it.
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN"
    LINK_DEPENDS ${VX_EXPORTS_MAP})
  if(in_common_folder)
    add_dependencies(deliverables ${name})
  endif()
endfunction()
