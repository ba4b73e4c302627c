#pragma once
// The game's two mods folders in the user's Documents folder: "live" and its
// EU counterpart "liveeu", and their "_archive" folders.

#include "Hostlink.h"

namespace hostlink {

// 'N': live to its archive, then (after one second) liveeu to live; 'E':
// liveeu to its archive; anything else: nothing. The rename status of the
// last move made (0 moved, -1 failed), 0 when nothing was to be moved or
// the paths could not be allocated.
int32_t HandleModsFolder(const char* value);

struct ModsFolderOutcome {
    // 1 unless moving a lone liveeu to live failed, or the paths could not be
    // allocated (then 0 and no folder counted).
    int32_t returnValue;
    int32_t totalNumOfFolders;  // how many of the two existed before
};
ModsFolderOutcome GetModsFolderRenameEuIfSolo();

}  // namespace hostlink
