#include "MethodDispatch.h"

#include <cstring>

#include "FileHash.h"
#include "FolderMethods.h"
#include "HostServices.h"
#include "LogTransfer.h"
#include "ModsFolders.h"
#include "WindowMethods.h"

namespace hostlink {

namespace {

// What a method gets: the "value" text, or null when the method takes none
// or the arguments hold none.
typedef void (*MethodFn)(const char* value, HostDictionary* result);

void SetBoolean(HostDictionary* d, const char* key, int32_t value) { d->ops->SetBoolean(d, key, value, nullptr); }
void SetInt32(HostDictionary* d, const char* key, int32_t value) { d->ops->SetInt32(d, key, value, nullptr); }

void RenameFolderEntry(const char* value, HostDictionary* result) {
    SetBoolean(result, "returnValue", value ? RenameFolder(value) : 0);
}
void CheckFolderExistsEntry(const char* value, HostDictionary* result) {
    SetBoolean(result, "returnValue", value ? CheckFolderExists(value) : 0);
}
void DeleteFolderEntry(const char* value, HostDictionary* result) {
    SetInt32(result, "returnValue", value ? DeleteFolder(value) : 0);
}
void ListFolderEntry(const char* value, HostDictionary* result) {
    if (value) ListFolder(value, result);
}
void HandleModsFolderEntry(const char* value, HostDictionary* result) {
    SetBoolean(result, "returnValue", value ? HandleModsFolder(value) : 0);
}
void GetModsFolderRenameEuIfSoloEntry(const char*, HostDictionary* result) {
    ModsFolderOutcome outcome = GetModsFolderRenameEuIfSolo();
    SetBoolean(result, "returnValue", outcome.returnValue);
    SetInt32(result, "totalNumOfFolders", outcome.totalNumOfFolders);
}
void TransferLogEntry(const char*, HostDictionary* result) {
    TransferLog();
    SetBoolean(result, "returnValue", 1);
}
void KillTheLauncherEntry(const char*, HostDictionary* result) { KillTheLauncherMethod(result); }
void GetWindowPositionEntry(const char* value, HostDictionary* result) {
    if (value) GetWindowPositionMethod(value, result);
}
void BringWindowToTopEntry(const char* value, HostDictionary* result) {
    if (value) BringWindowToTopMethod(value, result);
}
void GetProcessDpiAwarenessEntry(const char*, HostDictionary* result) { GetProcessDpiAwarenessMethod(result); }
void GetFileSHA256HashEntry(const char* value, HostDictionary* result) {
    if (!value) return;
    char hash[kHashTextSize] = {};
    const bool hashed = HashFile(value, hash);
    if (hashed) result->ops->SetString(result, "hash", hash, nullptr);
    SetBoolean(result, "bSuccess", hashed ? 1 : 0);
}
void GetCurrentProcessIdEntry(const char*, HostDictionary* result) { GetCurrentProcessIdMethod(result); }
void IsPathDirectoryEntry(const char* value, HostDictionary* result) {
    if (value) SetInt32(result, "returnValue", IsPathDirectory(value));
}
void StartMonitorListenerEntry(const char* value, HostDictionary* result) {
    // The listener calls these three from its own thread; without them it
    // could only fail later, so it is not started.
    const bool servicesBound = DictionaryCreateService() && DictionaryDeleteService() && FireAfterDelayService();
    if (value && servicesBound) {
        StartMonitorListenerMethod(value, result);
    } else {
        SetBoolean(result, "bSuccess", 0);
    }
}

struct Method {
    const char* name;
    bool takesValue;
    MethodFn run;
};

// Searched in this order; the first exact match wins.
const Method kMethods[] = {
    {"renameFolder", true, RenameFolderEntry},
    {"checkFolderExists", true, CheckFolderExistsEntry},
    {"deleteFolder", true, DeleteFolderEntry},
    {"listFolder", true, ListFolderEntry},
    {"handleModsFolder", true, HandleModsFolderEntry},
    {"getModsFolderRenameEuIfSolo", false, GetModsFolderRenameEuIfSoloEntry},
    {"transferLog", false, TransferLogEntry},
    {"killTheLauncher", false, KillTheLauncherEntry},
    {"getWindowPosition", true, GetWindowPositionEntry},
    {"bringWindowToTop", true, BringWindowToTopEntry},
    {"getProcessDpiAwareness", false, GetProcessDpiAwarenessEntry},
    {"getFileSHA256Hash", true, GetFileSHA256HashEntry},
    {"getCurrentProcessId", false, GetCurrentProcessIdEntry},
    {"isPathDirectory", true, IsPathDirectoryEntry},
    {"startMonitorListener", true, StartMonitorListenerEntry},
};

// A key counts as present only when GetString says 1 and hands out a text.
const char* ReadText(HostDictionary* d, const char* key) {
    const char* text = nullptr;
    if (d->ops->GetString(d, key, &text) != 1) return nullptr;
    return text;
}

}  // namespace

int32_t __cdecl DispatchMethod(void*, HostDictionary* arguments, HostDictionary* result) {
    if (!arguments || !arguments->ops || !result || !result->ops) return 0;
    const char* name = ReadText(arguments, "method");
    if (!name) return 0;
    for (const Method& method : kMethods) {
        if (strcmp(name, method.name) != 0) continue;
        const char* value = method.takesValue ? ReadText(arguments, "value") : nullptr;
        method.run(value, result);
        return 1;
    }
    return 0;
}

}  // namespace hostlink
