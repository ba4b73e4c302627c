#include "VersionCompare.h"

#include <cstring>

bool IsCurrentVersion(const std::string& firstLine, const char* toolVersion) {
    size_t length = std::strlen(toolVersion);
    return firstLine.size() == length && std::memcmp(firstLine.data(), toolVersion, length) == 0;
}
