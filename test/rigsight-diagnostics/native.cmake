# Pure logic of the Rigsight diagnostics (command texts, host chains, install
# path lookup), natively under AddressSanitizer and UndefinedBehaviorSanitizer.
set(_rig ${GATEWRIGHT_ROOT}/tools/Rigsight/tests)
gatewright_native_test(RigsightDiagPure
  SOURCES ${GATEWRIGHT_ROOT}/test/rigsight-diagnostics/PureLogicTest.cpp
          ${_rig}/CommandTexts.cpp ${_rig}/HostChain.cpp ${_rig}/InstallPathLookup.cpp
  INCLUDES ${_rig})
# The host list of the settings, measured against the interpreter's limit.
target_compile_definitions(RigsightDiagPure PRIVATE "GATEWRIGHT_CONFIGURED_HOST_LIST=\"${RIGSIGHT_HOST_LIST}\"")
include(${GATEWRIGHT_ROOT}/test/rigsight-diagnostics/release-chains.cmake)
gatewright_release_chain_lengths(RigsightDiagPure)
