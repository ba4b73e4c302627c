/*
 * Does the scale arithmetic without any shared state. ScaleRatio lets a zero divisor through as
 * infinity or NaN, and ScaledOffset and ScaledExtent sort such values out before the cast to an
 * integer, which is undefined for a value out of range.
 */
#include "DisplayMath.h"

#include <float.h>
#include <math.h>

namespace hostlink {

namespace {

const uint32_t kOk = 0x00000000u;
const uint32_t kInvalidArgument = 0x80070057u;
const uint32_t kAccessDenied = 0x80070005u;

// 2^63 as a float: every float of smaller magnitude fits a 64-bit integer.
const float kInt64Bound = 9223372036854775808.0f;

bool Differs(double last, double current) { return isnan(last) || isnan(current) || last != current; }

}  // namespace

double ScaleRatio(uint32_t pixels, int64_t units) {
    return static_cast<double>(pixels) / static_cast<double>(units);
}

bool ScaledOffset(int64_t offset, double scale, int64_t* position) {
    // Both range tests below are negated comparisons: a comparison with NaN is false, so NaN is
    // refused as well.
    double product = static_cast<double>(offset) * scale;
    // A double outside the float range has no float to round to.
    if (!(fabs(product) <= static_cast<double>(FLT_MAX))) return false;
    // A float keeps 24 significant bits: offset 16777217 at scale 1.0 becomes 16777216.
    float rounded = static_cast<float>(product);
    // The bound is strict, as 2^63 is one past the largest int64_t, and it is tested after
    // rounding because rounding can reach it from below.
    if (!(fabsf(rounded) < kInt64Bound)) return false;
    *position = static_cast<int64_t>(rounded);
    return true;
}

uint32_t ScaledExtent(int64_t units, double scale) {
    double product = static_cast<double>(units) * scale;
    // Negative products stop here, before the unsigned cast; 0.9 gives 0 and 1919.9 gives 1919.
    if (isnan(product) || product < 1.0) return 0;
    if (product >= 4294967296.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(product);
}

uint32_t EffectiveScalePercentage(uint32_t reported) { return reported == 0 ? 100 : reported; }

bool ReportDue(bool first, const MonitorReading& last, const MonitorReading& current) {
    return first || Differs(last.horizontal, current.horizontal) || Differs(last.vertical, current.vertical) ||
           last.height != current.height || last.width != current.width || last.percentage != current.percentage;
}

const char* DpiQueryResultText(uint32_t resultCode) {
    switch (resultCode) {
        case kOk: return "S_OK";
        case kInvalidArgument: return "E_INVALIDARG";
        case kAccessDenied: return "E_ACCESSDENIED";
        default: return "-";
    }
}

const char* DpiAwarenessText(bool querySucceeded, int32_t awareness) {
    if (!querySucceeded) return "-";
    switch (awareness) {
        case 0: return "PROCESS_DPI_UNAWARE";
        case 1: return "PROCESS_SYSTEM_DPI_AWARE";
        case 2: return "PROCESS_PER_MONITOR_DPI_AWARE";
        default: return "-";
    }
}

}  // namespace hostlink
