#include <stdio.h>

#include "CommandTexts.h"
#include "DiagnosticTests.h"
#include "Is64BitWindows.h"
#include "ReadInstallPath.h"
#include "RunCommand.h"

// Lists the launcher's key into the registry listing file, which the Tree and
// Log tests read later in the run, and types the settings file it names.
bool LauncherSettingsTest::Run(std::string) {
    FixedCommand listingCommand = RegistryListingCommand(Is64BitWindows());
    if (RunCommand(listingCommand.parameters, listingCommand.waitForInputIdle) != 0) return false;

    InstallPathListing listing = ReadInstallPath();
    if (!listing.opened || !listing.found) return true;
    DWORD exitCode = RunBuiltCommand(SettingsFileCommand(listing.installPath));
    listing.file.reset();
    return exitCode == 0;
}

// The last reader of the registry listing file: deletes it whenever it could
// open it, so the next run starts with a fresh listing.
bool LogTest::Run(std::string) {
    InstallPathListing listing = ReadInstallPath();
    if (!listing.opened) return true;
    DWORD exitCode = 0;
    if (listing.found) exitCode = RunBuiltCommand(LauncherLogCommand(listing.installPath));
    listing.file.reset();
    (void)remove(kRegistryListingFile);
    return exitCode == 0;
}
