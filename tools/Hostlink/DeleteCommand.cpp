/*
 * Checks the path before quoting it into the command, and writes the output only on success.
 */
#include "DeleteCommand.h"

namespace hostlink {

bool IsAcceptedDeletePath(const std::string& path) {
    for (char c : path) {
        // As a signed char, a UTF-8 byte from 0x80 up would be negative and refused as a control
        // character.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '%' || byte < 0x20) return false;
    }
    return true;
}

bool BuildDeleteParameters(const std::string& path, std::string* parameters) {
    if (!IsAcceptedDeletePath(path)) return false;
    std::string built = " /C RMDIR \"" + path + "\" /S /Q";
    // The terminator counts, so 1023 bytes still fit.
    if (built.size() + 1 > kDeleteParametersRoom) return false;
    *parameters = built;
    return true;
}

}  // namespace hostlink
