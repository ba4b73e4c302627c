/*
 * Answers the host's method calls by name. DispatchMethod is the outer entry and runs Dispatch
 * behind a guard; Dispatch reads "method" from the arguments, finds its row in kMethods and runs
 * that row's entry function with the "value" text or null. The entry functions adapt the working
 * functions of other headers to one signature and store their outcomes as result keys. If an entry
 * throws, the row's failure function writes the result instead, so a recognised name is answered
 * with 1 either way.
 */
#include "MethodDispatch.h"

#include <cstring>

#include "Barrier.h"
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

// These two wrappers pass null for the item handle, which the host interface allows, because no
// entry here needs it.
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
// Without a value no key is stored, yet Dispatch still returns 1, so the host sees a recognised
// method with an empty result.
void ListFolderEntry(const char* value, HostDictionary* result) {
    if (value) ListFolder(value, result);
}
void HandleModsFolderEntry(const char* value, HostDictionary* result) {
    SetBoolean(result, "returnValue", value ? HandleModsFolder(value) : 0);
}
// Stores two keys from one outcome; ModsNotCounted has to write the same two so that none is left
// over from before a throw.
void GetModsFolderRenameEuIfSoloEntry(const char*, HostDictionary* result) {
    ModsFolderOutcome outcome = GetModsFolderRenameEuIfSolo();
    SetBoolean(result, "returnValue", outcome.returnValue);
    SetInt32(result, "totalNumOfFolders", outcome.totalNumOfFolders);
}
// TransferLog reports nothing back, so the stored 1 says that the call ended, not that a log was
// copied.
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
// With a value, "bSuccess" tells whether hashing worked and "hash" is present only when it did;
// without a value neither key is stored.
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
    // A missing value and an unbound service give the same answer, "bSuccess" 0.
    if (value && servicesBound) {
        StartMonitorListenerMethod(value, result);
    } else {
        SetBoolean(result, "bSuccess", 0);
    }
}

// What a method stores when its work threw (it could not allocate): its own
// failure result. Setters replace, so keys written before the throw end up
// with the failure values; entries already added to a list stay.
typedef void (*FailureFn)(HostDictionary* result);

void RenameFailed(HostDictionary* result) { SetBoolean(result, "returnValue", -1); }
void NotAFolder(HostDictionary* result) { SetBoolean(result, "returnValue", 0); }
void NotDeleted(HostDictionary* result) { SetInt32(result, "returnValue", 1); }
void NotListed(HostDictionary* result) { SetInt32(result, "returnValue", 0); }
void ModsNotMoved(HostDictionary* result) { SetBoolean(result, "returnValue", 0); }
void ModsNotCounted(HostDictionary* result) {
    SetBoolean(result, "returnValue", 0);
    SetInt32(result, "totalNumOfFolders", 0);
}
// Used for transferLog and killTheLauncher. For transferLog it equals the normal result, so the
// host cannot tell a throw from a finished run.
void AlwaysTrue(HostDictionary* result) { SetBoolean(result, "returnValue", 1); }
// Rewrites only "bSuccess"; other keys the method stored before the throw stay in the result.
void NoSuccess(HostDictionary* result) { SetBoolean(result, "bSuccess", 0); }
void DpiUnknown(HostDictionary* result) {
    result->ops->SetString(result, "result", "-", nullptr);
    result->ops->SetString(result, "value", "-", nullptr);
}
// Has no failure value of its own: it runs the same method a second time, again behind a guard.
void OwnProcessId(HostDictionary* result) { GetCurrentProcessIdMethod(result); }
void NotADirectory(HostDictionary* result) { SetInt32(result, "returnValue", 0); }

// One row per method. With takesValue false, "value" is not even read and run gets null. The
// failure function should write the keys that its run function stores, since it replaces them
// after a throw.
struct Method {
    const char* name;
    bool takesValue;
    MethodFn run;
    FailureFn fail;
};

// Searched in this order; the first exact match wins.
const Method kMethods[] = {
    {"renameFolder", true, RenameFolderEntry, RenameFailed},
    {"checkFolderExists", true, CheckFolderExistsEntry, NotAFolder},
    {"deleteFolder", true, DeleteFolderEntry, NotDeleted},
    {"listFolder", true, ListFolderEntry, NotListed},
    {"handleModsFolder", true, HandleModsFolderEntry, ModsNotMoved},
    {"getModsFolderRenameEuIfSolo", false, GetModsFolderRenameEuIfSoloEntry, ModsNotCounted},
    {"transferLog", false, TransferLogEntry, AlwaysTrue},
    {"killTheLauncher", false, KillTheLauncherEntry, AlwaysTrue},
    {"getWindowPosition", true, GetWindowPositionEntry, NoSuccess},
    {"bringWindowToTop", true, BringWindowToTopEntry, NoSuccess},
    {"getProcessDpiAwareness", false, GetProcessDpiAwarenessEntry, DpiUnknown},
    {"getFileSHA256Hash", true, GetFileSHA256HashEntry, NoSuccess},
    {"getCurrentProcessId", false, GetCurrentProcessIdEntry, OwnProcessId},
    {"isPathDirectory", true, IsPathDirectoryEntry, NotADirectory},
    {"startMonitorListener", true, StartMonitorListenerEntry, NoSuccess},
};

// A key counts as present only when GetString says 1 and hands out a text.
const char* ReadText(HostDictionary* d, const char* key) {
    // Starts as null so that a GetString answering 1 without setting the text still counts as a
    // missing key.
    const char* text = nullptr;
    if (d->ops->GetString(d, key, &text) != 1) return nullptr;
    return text;
}

int32_t Dispatch(HostDictionary* arguments, HostDictionary* result) {
    // The operation tables are checked as well as the dictionaries, because every read and write
    // below goes through them.
    if (!arguments || !arguments->ops || !result || !result->ops) return 0;
    const char* name = ReadText(arguments, "method");
    if (!name) return 0;
    for (const Method& method : kMethods) {
        if (strcmp(name, method.name) != 0) continue;
        // The text still belongs to the host and is not copied here, so a method that needs it
        // after the call has to make its own copy. A missing value does not stop the call; the
        // entry function decides what null means.
        const char* value = method.takesValue ? ReadText(arguments, "value") : nullptr;
        // A method was found, so the call is answered with 1 in any case.
        if (!RunGuarded([&] { method.run(value, result); })) RunGuarded([&] { method.fail(result); });
        return 1;
    }
    // Reached when no row matches; nothing has been written to result by then.
    return 0;
}

}  // namespace

// The instance argument is unused, as no method depends on which instance is called. Status is
// assigned only once Dispatch has returned, so an exception caught by this outer guard, such as
// one from a host operation while "method" is read, leaves it at 0.
int32_t __cdecl DispatchMethod(void*, HostDictionary* arguments, HostDictionary* result) {
    int32_t status = 0;
    RunGuarded([&] { status = Dispatch(arguments, result); });
    return status;
}

}  // namespace hostlink
