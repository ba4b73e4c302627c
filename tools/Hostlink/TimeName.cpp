/*
 * Formats the parts with hyphens, padding all numbers but the year to two digits.
 */
#include "TimeName.h"

#include <cstdio>

namespace hostlink {

std::string FormatTimeName(int weekday, int day, int hour, int minute, int second, int month, int year) {
    static const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    const char* name = (weekday >= 0 && weekday < 7) ? kWeekdays[weekday] : "Unknown";
    // Roomy even for extreme values: 9 + 6 * 11 + 6 hyphens is 81 characters.
    char text[96];
    (void)snprintf(text, sizeof text, "%s-%02d-%02d-%02d-%02d-%02d-%d", name, day, hour, minute, second, month, year);
    return text;
}

}  // namespace hostlink
