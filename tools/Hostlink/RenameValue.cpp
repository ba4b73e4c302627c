/*
 * Scans the value once from the left and writes source and target only when both parts are found
 * and short enough.
 */
#include "RenameValue.h"

namespace hostlink {

RenameSplit SplitRenameValue(const std::string& value, std::string* source, std::string* target) {
    std::string parts[2];
    size_t found = 0;
    size_t at = 0;
    while (found < 2) {
        // Skips a run of separators: "&a&&b&c" gives "a" and "b", and "c" is not read.
        at = value.find_first_not_of('&', at);
        if (at == std::string::npos) break;
        size_t end = value.find('&', at);
        if (end == std::string::npos) end = value.size();
        parts[found++] = value.substr(at, end - at);
        at = end;
    }
    if (found < 2) return RenameSplit::TooFewParts;
    if (parts[0].size() > kRenamePartMax || parts[1].size() > kRenamePartMax) return RenameSplit::PartTooLong;
    *source = parts[0];
    *target = parts[1];
    return RenameSplit::Ok;
}

}  // namespace hostlink
