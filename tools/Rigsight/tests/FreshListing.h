#pragma once
// Whether the registry listing file is the one this run's LauncherSettings
// test began afresh. The Tree and Log tests read it only then: a listing the
// LauncherSettings test could not remove (held open by another program, in
// a folder where the tool may create but not delete) is an earlier run's or
// a planted one, and its "InstallPath" would reach their command lines.

// At the start of a run and of the LauncherSettings test, and once the Log
// test has deleted the listing.
void ForgetListing() noexcept;
// The LauncherSettings test has removed every older listing; what the file
// holds from now on is this run's.
void MarkListingFresh() noexcept;
bool ListingIsFresh() noexcept;
