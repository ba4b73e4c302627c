#pragma once
// Driving a running Rigsight from another program: its dialog and message
// boxes are found by the process id of the Rigsight that was started, never
// by caption alone, since tests run side by side in one Wine desktop.

#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace rigsight_ui {

constexpr int kOpenLocation = 1001;
constexpr int kOpenReport = 1002;
constexpr int kRunTests = 1004;
constexpr int kCheckUpdates = 1005;
constexpr int kAbout = 1007;
constexpr int kVersion = 1008;

// A message box as the user sees it.
struct Box {
    HWND window = nullptr;
    std::wstring text;
    std::wstring caption;
    HWND owner = nullptr;
    bool hasCancel = false;
};

// Top-level dialog-class windows of a process.
std::vector<HWND> DialogWindowsOf(DWORD pid);
// Rigsight's main dialog (the one holding "Run Tests"), or null.
HWND MainDialogOf(DWORD pid);
// Visible message boxes of a process (dialog windows without "Run Tests").
std::vector<HWND> BoxesOf(DWORD pid);
Box ReadBox(HWND box);
// Waits for exactly one box of the process and reads it.
bool WaitForBox(DWORD pid, DWORD timeoutMs, Box* box);
// Presses OK of a box; waits until the box is gone.
bool CloseBox(DWORD pid, HWND box, DWORD timeoutMs = 20000);

void PostCommand(HWND dialog, WPARAM command);
bool ButtonEnabled(HWND dialog, int id);
std::wstring WindowText(HWND window);
std::wstring ClassOf(HWND window);

// Processes whose parent is pid (from the process list).
std::vector<DWORD> ChildrenOf(DWORD pid);
// Ends every process below pid, deepest first.
void KillDescendants(DWORD pid);
// The command line another (32-bit) process was started with.
std::wstring CommandLineOf(DWORD pid);
std::wstring ExeNameOf(DWORD pid);

// A Rigsight.exe started in a folder of its own; on destruction it is ended
// together with everything it started.
class Rigsight {
public:
    Rigsight() = default;
    ~Rigsight();
    Rigsight(const Rigsight&) = delete;
    Rigsight& operator=(const Rigsight&) = delete;

    // Starts exe (default: the built Rigsight.exe) in folder and waits until
    // its dialog is there with its controls.
    bool Start(const std::wstring& folder, const std::vector<std::wstring>& environment = {},
               const std::wstring& exe = L"");
    DWORD pid() const { return process_.pid(); }
    HWND dialog() const { return dialog_; }
    testing_support::ChildProcess& process() { return process_; }
    HWND Control(int id) const { return GetDlgItem(dialog_, id); }
    // The control of the given class that has no identifier.
    HWND ControlOfClass(const wchar_t* windowClass) const;

private:
    testing_support::ChildProcess process_;
    HWND dialog_ = nullptr;
};

// The items of Rigsight's menu bar, read inside the process (menus cannot be
// read from another process under Wine): loads MenuProbe.dll into it.
struct MenuItem {
    UINT id = 0;
    std::wstring text;
};
struct MenuBar {
    std::vector<std::wstring> titles;   // pop-up titles on the bar
    std::vector<MenuItem> firstPopup;   // items of the first pop-up
};
bool ReadMenuBar(Rigsight& app, const std::wstring& scratchFolder, MenuBar* bar);

// Texts of Rigsight.exe's string table for one language, by identifier,
// read from the file's resources (empty when the text does not exist).
std::wstring TableText(const std::wstring& exe, LANGID language, UINT id, bool* exists = nullptr);

}  // namespace rigsight_ui
