#pragma once
// The program's one dialog: menu, link, progress bar and three buttons.

#include <windows.h>

// Shows dialog resource 9 modally and returns when it has ended.
void ShowMainDialog(HINSTANCE instance);
