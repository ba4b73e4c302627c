#pragma once
// Conversions between the narrow texts of the host and the system's UTF-16.
// A text that does not convert exactly is refused rather than acted on with
// replacement characters.

#include <string>

namespace hostlink {

// UTF-8 to UTF-16; false for bytes that are not valid UTF-8.
bool Utf8ToWide(const std::string& text, std::wstring* wide);
// ANSI code page to UTF-16.
bool AnsiToWide(const std::string& text, std::wstring* wide);
// UTF-16 to UTF-8.
bool WideToUtf8(const wchar_t* text, std::string* utf8);

}  // namespace hostlink
