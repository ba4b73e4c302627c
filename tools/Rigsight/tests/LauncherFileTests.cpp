#include <windows.h>
#include <stdio.h>

#include "CommandTexts.h"
#include "DiagnosticTests.h"
#include "FreshListing.h"
#include "Is64BitWindows.h"
#include "ReadInstallPath.h"
#include "RunCommand.h"

namespace {

// The listing command appends, and the first "InstallPath" line of the file
// wins: a listing left by a run that ended before its Log test, or a file
// planted in the folder the tool starts in, would decide the path that this
// run's commands type. So the file goes first, read-only or not; true when
// none is left.
bool RemoveOldListing() {
    const DWORD attributes = GetFileAttributesA(kRegistryListingFile);
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesA(kRegistryListingFile, attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    DeleteFileA(kRegistryListingFile);
    return GetFileAttributesA(kRegistryListingFile) == INVALID_FILE_ATTRIBUTES &&
           GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

// Lists the launcher's key into a fresh registry listing file, which the Tree
// and Log tests read later in the run, and types the settings file it names.
// A listing file that cannot be removed fails the test before its command,
// and the Tree and Log tests then read nothing.
bool LauncherSettingsTest::Run(std::string) {
    ForgetListing();
    if (!RemoveOldListing()) return false;
    MarkListingFresh();
    FixedCommand listingCommand = RegistryListingCommand(Is64BitWindows());
    if (RunCommand(listingCommand.parameters, listingCommand.waitForInputIdle) != 0) return false;

    InstallPathListing listing = ReadInstallPath();
    if (!listing.opened || !listing.found) return true;
    DWORD exitCode = RunBuiltCommand(SettingsFileCommand(listing.installPath));
    listing.file.reset();
    return exitCode == 0;
}

// The last reader of the registry listing file: deletes it whenever it could
// open it, so the next run starts with a fresh listing. A listing that is
// not this run's is neither read nor deleted: the test fails.
bool LogTest::Run(std::string) {
    if (!ListingIsFresh()) return false;
    InstallPathListing listing = ReadInstallPath();
    if (!listing.opened) return true;
    DWORD exitCode = 0;
    if (listing.found) exitCode = RunBuiltCommand(LauncherLogCommand(listing.installPath));
    listing.file.reset();
    (void)remove(kRegistryListingFile);
    ForgetListing();
    return exitCode == 0;
}
