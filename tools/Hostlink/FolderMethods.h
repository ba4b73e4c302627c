#pragma once
// renameFolder, checkFolderExists, deleteFolder, listFolder, isPathDirectory.

#include <string>

#include "Hostlink.h"

namespace hostlink {

// The rename status of moving source to target (ANSI paths) with
// MoveFileExW: 0 when moved, -1 when not. It copies across volumes where
// needed and never replaces an existing target.
int32_t MoveFolder(const std::string& source, const std::string& target);
// Rename status of moving the first "&"-separated part to the second (ANSI
// paths): 0 when moved, -1 when not (also for fewer than two parts and for
// a part longer than 319 bytes).
int32_t RenameFolder(const char* value);
// 1 when the path (ANSI) is an existing folder, else 0.
int32_t CheckFolderExists(const char* path);
// Exit code of RMDIR /S /Q on the path (UTF-8), or 1 when the path is
// refused or the command cannot be run.
int32_t DeleteFolder(const char* utf8Path);
// Stores "fileList", "directoryList" and "returnValue" for the folder (UTF-8),
// or only "returnValue" 0 when it cannot be listed.
void ListFolder(const char* utf8Path, HostDictionary* result);
// PathIsDirectoryA's result on the path (ANSI).
int32_t IsPathDirectory(const char* path);

}  // namespace hostlink
