/*
 * Goes from the monitor to its display device by name, then divides the pixels of the device's
 * current mode by the size of the monitor's rectangle.
 */
#include "DisplayScale.h"

namespace hostlink {

bool GetMonitorScale(HMONITOR monitor, MonitorScale* scale) {
    MONITORINFOEXW info = {};
    // The size of the EX structure is what makes the call fill in szDevice, needed below.
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return false;
    // Widened first, so the subtraction cannot overflow a 32-bit LONG.
    int64_t width = static_cast<int64_t>(info.rcMonitor.right) - info.rcMonitor.left;
    int64_t height = static_cast<int64_t>(info.rcMonitor.bottom) - info.rcMonitor.top;

    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmDriverExtra = 0;
    if (!EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)) return false;

    scale->horizontal = ScaleRatio(mode.dmPelsWidth, width);
    scale->vertical = ScaleRatio(mode.dmPelsHeight, height);
    return true;
}

}  // namespace hostlink
