#include "TextCut.h"

#include <cwchar>

void AppendCut(wchar_t* buffer, size_t room, const wchar_t* source) {
    if (room == 0) return;
    size_t length = wcsnlen(buffer, room - 1);
    while (length + 1 < room && *source) buffer[length++] = *source++;
    buffer[length] = L'\0';
}
