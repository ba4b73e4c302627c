// The host service table. Slots are atomic because the monitor listener
// reads them on its own thread while the host may bind again on another.
#include "HostServices.h"

#include <atomic>
#include <cstring>

namespace hostlink {

namespace {

const char* const kServiceNames[] = {
    "Class_ConvertFromInstanceId",
    "Class_ConvertToInstanceId",
    "Class_TrackInstance",
    "Class_UntrackInstance",
    "Dictionary_Create",
    "Dictionary_Delete",
    "NotificationCenter_AddInstanceObserver",
    "NotificationCenter_RemoveInstanceObserver",
    "NotificationCenter_Fire",
    "NotificationCenter_FireWithJSON",
    "NotificationCenter_FireWithJSONV",
    "NotificationCenter_FireAfterDelay",
    "NotificationCenter_FireAfterDelayWithJSON",
    "NotificationCenter_FireAfterDelayWithJSONV",
    "Interop_GenerateInstanceId",
};
static_assert(sizeof(kServiceNames) / sizeof(kServiceNames[0]) == static_cast<size_t>(Service::Count),
              "one name per slot");

// Zero-initialised at load: every slot starts null.
std::atomic<void*> slots[static_cast<size_t>(Service::Count)];

}  // namespace

bool BindService(const char* name, void* function) {
    if (!name) return false;
    for (size_t i = 0; i < static_cast<size_t>(Service::Count); ++i) {
        if (strcmp(name, kServiceNames[i]) == 0) {
            slots[i].store(function);
            return true;
        }
    }
    return false;
}

void* BoundService(Service service) {
    const size_t index = static_cast<size_t>(service);
    return index < static_cast<size_t>(Service::Count) ? slots[index].load() : nullptr;
}

}  // namespace hostlink
