# The arithmetic of the window methods and the listener, and the growing
# process id table, built natively under the sanitizers.
gatewright_native_test(hostlink_window_math
  SOURCES ${GATEWRIGHT_ROOT}/test/hostlink-window/DisplayMathTest.cpp
          ${GATEWRIGHT_ROOT}/test/hostlink-window/ProcessIdTableTest.cpp
          ${GATEWRIGHT_ROOT}/tools/Hostlink/DisplayMath.cpp
          ${GATEWRIGHT_ROOT}/tools/Hostlink/ProcessIdTable.cpp
  INCLUDES ${GATEWRIGHT_ROOT}/tools/Hostlink)
