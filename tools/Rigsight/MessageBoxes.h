#pragma once
// Every message box of the program: no owner window, only the OK button,
// text and caption from the string table within their rooms.

#include <windows.h>

#include "TextRoom.h"

template <size_t TextRoomSize, size_t CaptionRoomSize>
void ShowTableBox(UINT textId, UINT captionId, UINT icon) {
    RoomText<TextRoomSize> text(textId);
    RoomText<CaptionRoomSize> caption(captionId);
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | icon);
}
