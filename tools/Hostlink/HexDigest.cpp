/*
 * Turns bytes into uppercase hexadecimal text in a buffer the caller supplies.
 */
#include "HexDigest.h"

namespace hostlink {

bool FormatHex(const unsigned char* bytes, size_t count, char* text, size_t room) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Dividing the room avoids overflow in 2 * count: 32 bytes pass with room 65 (64 / 2 = 32) but
    // fail with 64 (63 / 2 = 31).
    if (!text || room < 1 || count > (room - 1) / 2) return false;
    for (size_t i = 0; i < count; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    text[2 * count] = '\0';
    return true;
}

}  // namespace hostlink
