#pragma once
// Uppercase hexadecimal of a digest, high half of each byte first. No Win32.

#include <stddef.h>

namespace hostlink {

// Writes 2 * count digits and a terminator; false (text untouched) when
// room is smaller than that.
bool FormatHex(const unsigned char* bytes, size_t count, char* text, size_t room);

}  // namespace hostlink
