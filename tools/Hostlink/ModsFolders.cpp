#include "ModsFolders.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "FolderMethods.h"
#include "PathText.h"

namespace hostlink {

namespace {

// The four mods folder paths, or false when the Documents folder is unknown
// or a path would not fit its room (then nothing may be acted on).
bool FindModsPaths(ModsPaths* paths) {
    char documents[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                documents))) {
        return false;
    }
    return BuildModsPaths(documents, paths);
}

bool FolderExists(const std::string& path) { return CheckFolderExists(path.c_str()) == 1; }

}  // namespace

int32_t HandleModsFolder(const char* value) {
    const char region = value[0];
    if (region != 'N' && region != 'E') return 0;
    ModsPaths paths;
    // Every move fails when the paths cannot be had.
    if (!FindModsPaths(&paths)) return -1;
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
    if (!FindModsPaths(&paths)) return outcome;  // neither folder can be said to exist
    const bool live = FolderExists(paths.live);
    const bool liveeu = FolderExists(paths.liveeu);
    outcome.totalNumOfFolders = (live ? 1 : 0) + (liveeu ? 1 : 0);
    if (liveeu && !live) outcome.returnValue = MoveFolder(paths.liveeu, paths.live) == 0 ? 1 : 0;
    return outcome;
}

}  // namespace hostlink
