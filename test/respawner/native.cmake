# Respawner's pure logic (option reading, number reading, launcher path and
# command line, the growing process table), built natively under ASan/UBSan.
set(_respawner ${GATEWRIGHT_ROOT}/tools/Respawner)
gatewright_c_string(_launcher_c "${LAUNCHER_EXE_NAME}")
configure_file(${_respawner}/RespawnerSettings.h.in ${CMAKE_BINARY_DIR}/respawner/RespawnerSettings.h @ONLY)
gatewright_native_test(respawner_logic
  SOURCES
    ${GATEWRIGHT_ROOT}/test/respawner/RestartOptionsTest.cpp
    ${GATEWRIGHT_ROOT}/test/respawner/LauncherPathTest.cpp
    ${_respawner}/RestartOptions.cpp
    ${_respawner}/LauncherPath.cpp
  INCLUDES ${_respawner} ${CMAKE_BINARY_DIR}/respawner)
