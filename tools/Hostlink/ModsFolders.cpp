#include "ModsFolders.h"

#include <windows.h>
#include <shlobj.h>

#include <new>
#include <string>

#include "FolderMethods.h"
#include "PathText.h"

namespace hostlink {

namespace {

enum class ModsLookup { Found, Unknown, NoRoom };

// The four mods folder paths. Unknown when the Documents folder is unknown
// or a path would not fit its room, NoRoom when the paths cannot be
// allocated; in both cases nothing may be acted on.
ModsLookup FindModsPaths(ModsPaths* paths) {
    char documents[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                documents))) {
        return ModsLookup::Unknown;
    }
    try {
        return BuildModsPaths(documents, paths) ? ModsLookup::Found : ModsLookup::Unknown;
    } catch (const std::bad_alloc&) {
        return ModsLookup::NoRoom;
    }
}

bool FolderExists(const std::string& path) { return CheckFolderExists(path.c_str()) == 1; }

}  // namespace

int32_t HandleModsFolder(const char* value) {
    const char region = value[0];
    if (region != 'N' && region != 'E') return 0;
    ModsPaths paths;
    switch (FindModsPaths(&paths)) {
        case ModsLookup::Found: break;
        case ModsLookup::Unknown: return -1;  // every move fails
        case ModsLookup::NoRoom: return 0;    // nothing is moved
    }
    if (region == 'E') return MoveFolder(paths.liveeu, paths.liveeuArchive);
    const int32_t archived = MoveFolder(paths.live, paths.liveArchive);
    if (archived != 0) return archived;
    // The launcher may still be letting go of the old folder.
    Sleep(1000);
    return MoveFolder(paths.liveeu, paths.live);
}

ModsFolderOutcome GetModsFolderRenameEuIfSolo() {
    ModsFolderOutcome outcome = {1, 0};
    ModsPaths paths;
    switch (FindModsPaths(&paths)) {
        case ModsLookup::Found: break;
        case ModsLookup::Unknown: return outcome;  // neither folder can be said to exist
        case ModsLookup::NoRoom: return ModsFolderOutcome{0, 0};  // nothing could be looked at
    }
    const bool live = FolderExists(paths.live);
    const bool liveeu = FolderExists(paths.liveeu);
    outcome.totalNumOfFolders = (live ? 1 : 0) + (liveeu ? 1 : 0);
    if (liveeu && !live) outcome.returnValue = MoveFolder(paths.liveeu, paths.live) == 0 ? 1 : 0;
    return outcome;
}

}  // namespace hostlink
