#pragma once
// The host service table: fifteen slots, process-wide, null until the host
// binds them. Read from the host's threads and from the monitor listener.

#include "Hostlink.h"

namespace hostlink {

enum class Service {
    ClassConvertFromInstanceId,
    ClassConvertToInstanceId,
    ClassTrackInstance,
    ClassUntrackInstance,
    DictionaryCreate,
    DictionaryDelete,
    NotificationCenterAddInstanceObserver,
    NotificationCenterRemoveInstanceObserver,
    NotificationCenterFire,
    NotificationCenterFireWithJSON,
    NotificationCenterFireWithJSONV,
    NotificationCenterFireAfterDelay,
    NotificationCenterFireAfterDelayWithJSON,
    NotificationCenterFireAfterDelayWithJSONV,
    InteropGenerateInstanceId,
    Count
};

// Stores function in the slot whose service name equals name exactly;
// false when no name matches.
bool BindService(const char* name, void* function);
// The pointer bound to a slot, or null.
void* BoundService(Service service);

inline Interop_GenerateInstanceIdFn GenerateInstanceIdService() {
    return reinterpret_cast<Interop_GenerateInstanceIdFn>(BoundService(Service::InteropGenerateInstanceId));
}
inline Dictionary_CreateFn DictionaryCreateService() {
    return reinterpret_cast<Dictionary_CreateFn>(BoundService(Service::DictionaryCreate));
}
inline Dictionary_DeleteFn DictionaryDeleteService() {
    return reinterpret_cast<Dictionary_DeleteFn>(BoundService(Service::DictionaryDelete));
}
inline NotificationCenter_FireAfterDelayFn FireAfterDelayService() {
    return reinterpret_cast<NotificationCenter_FireAfterDelayFn>(BoundService(Service::NotificationCenterFireAfterDelay));
}

}  // namespace hostlink
