#include "Is64BitWindows.h"

#include <windows.h>

bool Is64BitWindows() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) != 0 && wow64 != FALSE;
}
