// Placeholder until the folder, log and hash work lands.
#include "FileHash.h"
#include "FolderMethods.h"
#include "LogTransfer.h"
#include "ModsFolders.h"

namespace hostlink {
int32_t RenameFolder(const char*) { return -1; }
int32_t CheckFolderExists(const char*) { return 0; }
int32_t DeleteFolder(const char*) { return 1; }
// Returns nothing, so the int32 key is written straight into the caller's dictionary.
void ListFolder(const char*, HostDictionary* result) { result->ops->SetInt32(result, "returnValue", 0, nullptr); }
int32_t IsPathDirectory(const char*) { return 0; }
int32_t HandleModsFolder(const char*) { return 0; }
// The braces fill the outcome by position, so reordering its members changes which one gets the 1.
ModsFolderOutcome GetModsFolderRenameEuIfSolo() { return {1, 0}; }
void TransferLog() {}
// The buffer is left untouched along with the false.
bool HashFile(const char*, char (&)[kHashTextSize]) { return false; }
}  // namespace hostlink
