#pragma once
// Chooses between the two registry paths of the launcher's key.

// True when this 32-bit program runs on 64-bit Windows (WOW64); false on
// 32-bit Windows and when the question cannot be answered.
bool Is64BitWindows();
