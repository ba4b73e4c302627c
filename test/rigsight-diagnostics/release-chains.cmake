# gatewright_release_chain_lengths(<target>): the lengths of the Ping and
# Pathping command lines as the release check (cmake/release.py) counts them,
# for the configured host list and the edge cases of the splitting, so that
# the HostChain test can compare them with the program's own. The lists and
# their order are the test's (PureLogicTest.cpp).
get_filename_component(_gatewright_chains_root ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
function(gatewright_release_chain_lengths target)
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(NOT Python3_Interpreter_FOUND)
    return()
  endif()
  set(_release ${_gatewright_chains_root}/cmake/release.py)
  set(_sources ${_gatewright_chains_root}/tools/Rigsight/tests/HostChain.cpp
               ${_gatewright_chains_root}/tools/Rigsight/tests/CommandTexts.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_release} ${_sources})
  execute_process(COMMAND ${Python3_EXECUTABLE} ${_release} host-chains "${RIGSIGHT_HOST_LIST}"
                          "" "a" " a" "a " "a  " "a  b" "a b c"
                  OUTPUT_VARIABLE _lengths RESULT_VARIABLE _status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "release.py host-chains failed: ${_status}")
  endif()
  string(REPLACE "\n" "," _lengths "${_lengths}")
  target_compile_definitions(${target} PRIVATE "GATEWRIGHT_RELEASE_CHAIN_LENGTHS=\"${_lengths}\"")
endfunction()
