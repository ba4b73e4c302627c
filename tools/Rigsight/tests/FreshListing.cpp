#include "FreshListing.h"

#include <atomic>

namespace {

// One run at a time, on one worker thread; atomic all the same, as any
// thread may start the next run.
std::atomic<bool> g_fresh(false);

}  // namespace

void ForgetListing() noexcept { g_fresh = false; }
void MarkListingFresh() noexcept { g_fresh = true; }
bool ListingIsFresh() noexcept { return g_fresh; }
