#pragma once
// Which system icon a message box of a running Rigsight shows, read inside
// its process by IconProbe.dll (icon handles cannot be compared across
// processes).

#include <windows.h>

#include "RigsightUi.h"

namespace rigsight_ui {

enum class Icon : DWORD { Warning = 1, Information = 2, Error = 3, Question = 4, Other = 5, None = 6 };

// The icon's name for a failure message ("probe failed" for 0).
const char* IconName(DWORD code);
// The icon the box shows as IconProbe.dll codes it (Icon), 0 when it cannot be read.
DWORD IconOf(Rigsight& app, HWND box);

}  // namespace rigsight_ui
