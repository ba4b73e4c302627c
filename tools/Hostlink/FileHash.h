#pragma once
// getFileSHA256Hash's work: the file's SHA-256 digest through CryptoAPI.

namespace hostlink {

// 64 hexadecimal digits and a terminator.
const int kHashTextSize = 65;

// True and the digest in uppercase hexadecimal when the file (UTF-8 path)
// was read whole and hashed.
bool HashFile(const char* utf8Path, char (&hashText)[kHashTextSize]);

}  // namespace hostlink
