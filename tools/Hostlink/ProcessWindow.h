#pragma once
// Finding one of the calling process's own top-level windows by its title.

#include <windows.h>

namespace hostlink {

// The first top-level window of the calling thread's desktop that belongs to
// this process and whose title (read as ANSI text into 100 bytes, so at most
// 99 characters) equals title byte for byte; null when there is none.
HWND FindProcessWindow(const char* title);

}  // namespace hostlink
