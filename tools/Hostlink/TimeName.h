#pragma once
// The name of a log transfer's folder: English weekday, day, hour, minute,
// second, month and year, e.g. "Wednesday-26-08-41-19-07-2023". English
// whatever the system's language, so the share's folders sort the same
// everywhere. No Win32 here.

#include <string>

namespace hostlink {

// weekday 0 is Sunday (as in SYSTEMTIME); one outside 0..6 gives "Unknown".
std::string FormatTimeName(int weekday, int day, int hour, int minute, int second, int month, int year);

}  // namespace hostlink
