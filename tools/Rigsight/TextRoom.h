#pragma once
// Texts of the string table live in buffers of fixed room: a text longer
// than its room less one is shown cut, in every language.

#include <windows.h>

#include <cstddef>

#include "TextCut.h"

// Rooms of the texts, in characters including the terminating zero.
constexpr size_t kSmallRoom = 50;
constexpr size_t kMediumRoom = 100;
constexpr size_t kLargeRoom = 150;

// One text of the string table of this program, fetched on construction.
template <size_t Room>
class RoomText {
public:
    explicit RoomText(UINT id) {
        text_[0] = L'\0';
        // LoadStringW copies at most Room - 1 characters and terminates.
        LoadStringW(GetModuleHandleW(nullptr), id, text_, static_cast<int>(Room));
    }
    const wchar_t* c_str() const { return text_; }
    wchar_t* data() { return text_; }
    static constexpr size_t room() { return Room; }

private:
    wchar_t text_[Room];
};
