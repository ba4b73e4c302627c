#pragma once
// A monitor's scale: the pixels of its current display mode per unit of its
// rectangle in this process's coordinates.

#include <windows.h>

#include "DisplayMath.h"

namespace hostlink {

// False when the monitor's information or its device's current mode cannot
// be read.
bool GetMonitorScale(HMONITOR monitor, MonitorScale* scale);

}  // namespace hostlink
