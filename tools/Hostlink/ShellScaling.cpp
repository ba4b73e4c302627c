/*
 * The constructor loads the library and looks up both functions, leaving null whatever it cannot
 * get. The queries turn such a null into E_NOTIMPL, so callers need no check of their own first.
 */
#include "ShellScaling.h"

#include <wchar.h>

namespace hostlink {

namespace {

// GetProcAddress gives a generic pointer; the cast to the function's own
// type goes through it once, here.
template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

ShellScaling::ShellScaling() {
    static const wchar_t kName[] = L"\\shcore.dll";
    wchar_t path[MAX_PATH + ARRAYSIZE(kName)] = {};
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    // Zero is a failure; when the buffer is too small the call returns the size it needs, and path
    // then holds no usable folder.
    if (length == 0 || length >= MAX_PATH) return;
    // The count includes the name's terminator, so this copy also ends the string.
    wmemcpy(path + length, kName, ARRAYSIZE(kName));
    module_ = LoadLibraryW(path);
    if (!module_) return;
    scaleFactorForMonitor_ = Lookup<ScaleFactorForMonitorFn>(module_, "GetScaleFactorForMonitor");
    processDpiAwareness_ = Lookup<ProcessDpiAwarenessFn>(module_, "GetProcessDpiAwareness");
}

ShellScaling::~ShellScaling() {
    // Both function pointers point into this module and are dead after this.
    if (module_) FreeLibrary(module_);
}

HRESULT ShellScaling::ScaleFactorForMonitor(HMONITOR monitor, int* percentage) const {
    if (!scaleFactorForMonitor_) return E_NOTIMPL;
    return scaleFactorForMonitor_(monitor, percentage);
}

HRESULT ShellScaling::ProcessDpiAwareness(HANDLE process, int* awareness) const {
    if (!processDpiAwareness_) return E_NOTIMPL;
    return processDpiAwareness_(process, awareness);
}

}  // namespace hostlink
