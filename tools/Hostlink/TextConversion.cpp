/*
 * Each conversion calls the system twice: first without a buffer to learn the length, then into a
 * string resized to it. The output is cleared at the start and is meaningful only when the result
 * is true.
 */
#include "TextConversion.h"

#include <windows.h>

#include <climits>
#include <new>

namespace hostlink {

namespace {

bool ToWide(UINT codePage, DWORD flags, const std::string& text, std::wstring* wide) {
    wide->clear();
    // The system call treats a length of zero as an error, so empty text is answered here.
    if (text.empty()) return true;
    if (text.size() > static_cast<size_t>(INT_MAX)) return false;
    const int length = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
    if (count <= 0) return false;
    // No room for the converted text counts as a text that does not convert.
    try {
        wide->resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return MultiByteToWideChar(codePage, flags, text.data(), length, &(*wide)[0], count) == count;
}

}  // namespace

bool Utf8ToWide(const std::string& text, std::wstring* wide) {
    // The flag makes invalid bytes fail the call instead of becoming replacement characters.
    return ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, text, wide);
}

bool AnsiToWide(const std::string& text, std::wstring* wide) { return ToWide(CP_ACP, 0, text, wide); }

bool WideToUtf8(const wchar_t* text, std::string* utf8) {
    utf8->clear();
    // The length of -1 means "up to the terminator", which is then counted too: "abc" gives 4, and
    // the string is cut to 3 below.
    const int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return false;
    try {
        utf8->resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, &(*utf8)[0], count, nullptr, nullptr) != count) return false;
    utf8->resize(static_cast<size_t>(count - 1));  // the terminator
    return true;
}

}  // namespace hostlink
