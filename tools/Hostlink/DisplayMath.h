#pragma once
// The arithmetic of the window and monitor methods, apart from the Win32
// calls that feed it, so that it builds and runs natively as well.

#include <stdint.h>

namespace hostlink {

// Physical pixels per logical unit of a monitor, horizontally and vertically.
struct MonitorScale {
    double horizontal = 0.0;
    double vertical = 0.0;
};

// pixels / units in 64-bit floating point. A monitor rectangle without room
// gives infinity or NaN; the callers deal with those.
double ScaleRatio(uint32_t pixels, int64_t units);

// offset × scale formed in 64-bit floating point, rounded to 32-bit floating
// point, then truncated toward zero. False when the 32-bit value cannot hold
// the product (infinite, NaN or out of range): there is no position then.
bool ScaledOffset(int64_t offset, double scale, int64_t* position);

// units × scale in 64-bit floating point, truncated toward zero to an
// unsigned 32-bit count. NaN and values below zero give 0, values past the
// largest count give that count, so the conversion is defined for any scale.
uint32_t ScaledExtent(int64_t units, double scale);

// A monitor's scale percentage as reported, where 0 (no factor known) counts
// as 100.
uint32_t EffectiveScalePercentage(uint32_t reported);

// What the monitor listener reads in one pass and compares with what it
// reported last.
struct MonitorReading {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t percentage = 0;
    double horizontal = 0.0;
    double vertical = 0.0;
};

// True when first is set or any of the five values differs from last. The
// scales are compared exactly, and a scale that is NaN always differs.
bool ReportDue(bool first, const MonitorReading& last, const MonitorReading& current);

// Texts of getProcessDpiAwareness. The result code is a Windows HRESULT
// given as its 32-bit pattern.
const char* DpiQueryResultText(uint32_t resultCode);
// The awareness text; "-" when the query failed or the value is unknown.
const char* DpiAwarenessText(bool querySucceeded, int32_t awareness);

}  // namespace hostlink
