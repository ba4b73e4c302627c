# The pure logic of the Rigsight application, built natively under the
# sanitizers: texts joined within a room, the version comparison.
gatewright_native_test(rigsight_app_logic
  SOURCES ${GATEWRIGHT_ROOT}/test/rigsight-app/AppLogicTest.cpp
          ${GATEWRIGHT_ROOT}/tools/Rigsight/TextCut.cpp
          ${GATEWRIGHT_ROOT}/tools/Rigsight/VersionCompare.cpp
  INCLUDES ${GATEWRIGHT_ROOT}/tools/Rigsight)
