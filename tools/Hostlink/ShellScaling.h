#pragma once
// The monitor scale and DPI awareness queries of shcore.dll, which exists
// from Windows 8.1 on. They are bound at run time so that the plug-in still
// loads on earlier systems; there the functions are simply absent.

#include <windows.h>

namespace hostlink {

class ShellScaling {
public:
    // Loads shcore.dll from the system folder (never from the search path)
    // and looks the functions up.
    ShellScaling();
    ~ShellScaling();
    ShellScaling(const ShellScaling&) = delete;
    ShellScaling& operator=(const ShellScaling&) = delete;

    bool hasScaleFactorForMonitor() const { return scaleFactorForMonitor_ != nullptr; }
    bool hasProcessDpiAwareness() const { return processDpiAwareness_ != nullptr; }

    // GetScaleFactorForMonitor; E_NOTIMPL when the function is absent.
    HRESULT ScaleFactorForMonitor(HMONITOR monitor, int* percentage) const;
    // GetProcessDpiAwareness; E_NOTIMPL when the function is absent.
    HRESULT ProcessDpiAwareness(HANDLE process, int* awareness) const;

private:
    typedef HRESULT(WINAPI* ScaleFactorForMonitorFn)(HMONITOR, int*);
    typedef HRESULT(WINAPI* ProcessDpiAwarenessFn)(HANDLE, int*);

    HMODULE module_ = nullptr;
    ScaleFactorForMonitorFn scaleFactorForMonitor_ = nullptr;
    ProcessDpiAwarenessFn processDpiAwareness_ = nullptr;
};

}  // namespace hostlink
