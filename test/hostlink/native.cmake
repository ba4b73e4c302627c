# Hostlink's pure logic under ASan/UBSan: splitting, names, command line,
# hexadecimal and bounded paths, with fixed cases and arbitrary input.
gatewright_native_test(hostlink_text
  SOURCES
    ${GATEWRIGHT_ROOT}/test/hostlink/PureTextTest.cpp
    ${GATEWRIGHT_ROOT}/tools/Hostlink/RenameValue.cpp
    ${GATEWRIGHT_ROOT}/tools/Hostlink/TimeName.cpp
    ${GATEWRIGHT_ROOT}/tools/Hostlink/DeleteCommand.cpp
    ${GATEWRIGHT_ROOT}/tools/Hostlink/HexDigest.cpp
    ${GATEWRIGHT_ROOT}/tools/Hostlink/PathText.cpp
  INCLUDES ${GATEWRIGHT_ROOT}/tools/Hostlink)
