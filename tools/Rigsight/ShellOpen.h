#pragma once
// What the dialog opens through the shell. Results are not examined: the
// shell shows its own message when it cannot open something.

#include <string>

// Opens a folder in the Windows file explorer, started by its full path in
// the Windows folder so that no program of the current directory answers.
void OpenFolderInExplorer(const std::wstring& folder);
// Opens a file with the program the user has chosen for it.
void OpenDocument(const std::wstring& path);
// Opens a web address in the user's browser.
void OpenAddress(const wchar_t* address);
