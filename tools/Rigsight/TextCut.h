#pragma once
// Joining texts within a fixed room (no Win32 here, so it builds natively).

#include <cstddef>

// Appends source to the zero-terminated text in buffer, cutting it so that
// the whole stays within room characters including the zero.
void AppendCut(wchar_t* buffer, size_t room, const wchar_t* source);
