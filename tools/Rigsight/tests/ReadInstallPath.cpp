#include "ReadInstallPath.h"

#include <share.h>
#include <stdio.h>

#include "CommandTexts.h"
#include "InstallPathLookup.h"

InstallPathListing ReadInstallPath() {
    InstallPathListing listing;
    // Text mode turns CR LF into one line end, so no line keeps a CR.
    listing.file.reset(_fsopen(kRegistryListingFile, "rt", _SH_DENYNO));
    if (!listing.file) return listing;
    listing.opened = true;
    InstallPathLookup lookup = FindInstallPath(listing.file.get());
    listing.found = lookup.found;
    listing.installPath = lookup.installPath;
    return listing;
}
