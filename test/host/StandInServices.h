#pragma once
// The four host services the plug-in calls, as the stand-in host provides
// them, and what they record. They may be called from any thread.

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HostDictionary.h"

namespace host {

extern "C" {
int32_t __cdecl StandIn_GenerateInstanceId(char* buffer, int32_t size);
int32_t __cdecl StandIn_DictionaryCreate(HostDictionary** d);
int32_t __cdecl StandIn_DictionaryDelete(HostDictionary** d);
int32_t __cdecl StandIn_FireAfterDelay(const char* source, const char* name, int32_t delay, int32_t flags,
                                       HostDictionary* payload);
}

// One notification as it arrived; the payload is a copy taken during the call.
struct Notification {
    std::string source;
    std::string name;
    int32_t delay = 0;
    int32_t flags = 0;
    std::shared_ptr<Dictionary> payload;  // null when the plug-in passed none
    unsigned long threadId = 0;
    uint64_t tickMs = 0;
};

// Ids handed out by StandIn_GenerateInstanceId: "VLM-" and a counter,
// padded with zeros to idLength characters (default 36, like a GUID text).
// Lengths above 39 break the service's own promise; tests use them to see
// what the plug-in does with a faulty host.
void SetInstanceIdLength(int length);
struct IdRequest {
    int32_t size = 0;
    bool bufferWasZeroed = false;
};
std::vector<IdRequest> IdRequests();

// Notifications so far, in arrival order.
std::vector<Notification> Notifications();
size_t NotificationCount();
void ClearNotifications();
// Waits until at least count notifications have arrived; false on timeout.
bool WaitForNotifications(size_t count, unsigned long timeoutMs);
// Called on the plug-in's thread for each notification after it is recorded.
void SetNotificationObserver(std::function<void(const Notification&)> observer);

// Dictionaries made by StandIn_DictionaryCreate and not yet deleted.
int LiveServiceDictionaries();
int DeletedServiceDictionaries();

}  // namespace host
