# Version information of the shipped binaries.
#
# GATEWRIGHT_VERSION (project(... VERSION) in the root CMakeLists.txt) is the
# version of Hostlink.dll, HostlinkHost.exe and the release archive. Rigsight
# carries its own ToolVersion text (tools/Rigsight/ToolVersion.h), which its
# resource takes from there; Respawner's version lives in Respawner.rc.

# gatewright_four_part_version(<out> <text>): "1.5" -> "1.5.0.0".
function(gatewright_four_part_version out text)
  if(NOT text MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "version \"${text}\" is not one to four numbers separated by dots")
  endif()
  string(REPLACE "." ";" _parts "${text}")
  list(LENGTH _parts _n)
  while(_n LESS 4)
    list(APPEND _parts 0)
    math(EXPR _n "${_n} + 1")
  endwhile()
  list(JOIN _parts "." _joined)
  set(${out} "${_joined}" PARENT_SCOPE)
endfunction()

# gatewright_version_resource(<target> VERSION <a.b.c.d> DESCRIPTION <text>
#                             PRODUCT <text>)
# Adds a VERSIONINFO resource to <target>: file and product version,
# description, product name, internal and original file name.
function(gatewright_version_resource target)
  cmake_parse_arguments(ARG "" "VERSION;DESCRIPTION;PRODUCT" "" ${ARGN})
  gatewright_four_part_version(_v "${ARG_VERSION}")
  string(REPLACE "." "," VERSION_COMMAS "${_v}")
  set(VERSION_TEXT "${_v}")
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "SHARED_LIBRARY")
    set(FILE_TYPE VFT_DLL)
    set(_suffix ".dll")
  else()
    set(FILE_TYPE VFT_APP)
    set(_suffix ".exe")
  endif()
  get_target_property(_name ${target} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${target})
  endif()
  set(INTERNAL_NAME "${_name}")
  set(ORIGINAL_FILENAME "${_name}${_suffix}")
  # Texts are rc string literals: quotes doubled.
  string(REPLACE "\"" "\"\"" DESCRIPTION "${ARG_DESCRIPTION}")
  string(REPLACE "\"" "\"\"" PRODUCT "${ARG_PRODUCT}")
  set(_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionInfo.rc.in ${_rc} @ONLY)
  target_sources(${target} PRIVATE ${_rc})
endfunction()
