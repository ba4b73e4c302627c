/*
 * Plays the host's side of four services and records the calls for tests to check. Services and
 * queries share one State and take its lock before touching it; queries return copies, so callers
 * read them without the lock. StandIn_FireAfterDelay stores a notification, wakes
 * WaitForNotifications and then runs the observer. ClearNotifications empties one list, while id
 * requests and the deletion count grow for the life of the process, so tests should compare those
 * with values taken at their start.
 */
#include "StandInServices.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace host {

namespace {

struct State {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Notification> notifications;
    std::function<void(const Notification&)> observer;
    std::vector<IdRequest> idRequests;
    // Tells dictionaries made by StandIn_DictionaryCreate from foreign ones, so that the delete
    // service frees only its own.
    std::set<Dictionary*> live;
    int deleted = 0;
    unsigned long nextId = 1;
    int idLength = 36;
};

State& Shared() {
    static State* state = new State();  // never destroyed: the listener may call in late
    return *state;
}

}  // namespace

extern "C" int32_t __cdecl StandIn_GenerateInstanceId(char* buffer, int32_t size) {
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    IdRequest request;
    request.size = size;
    // The whole buffer is read before anything is written, so it must be readable for size bytes.
    // A null buffer or a size of zero or less counts as not zeroed.
    request.bufferWasZeroed = buffer != nullptr && size > 0;
    for (int32_t i = 0; buffer && i < size; ++i) {
        if (buffer[i] != 0) request.bufferWasZeroed = false;
    }
    // Recorded before the arguments are checked, so refused requests show up too; they don't
    // advance the counter.
    s.idRequests.push_back(request);
    if (!buffer || size <= 0) return 0;
    char digits[32];
    (void)snprintf(digits, sizeof digits, "%lu", s.nextId++);
    std::string id = "VLM-";
    // With length 36 the first id is "VLM-", 31 zeros and "1".
    const size_t want = static_cast<size_t>(s.idLength);
    while (id.size() + strlen(digits) < want) id += '0';
    id += digits;
    // A short length cuts from the end and loses counter digits: at length 4 each id is just
    // "VLM-", so ids are no longer unique.
    id.resize(want < id.size() ? want : id.size());
    // A faithful host writes at most size - 1 characters and a terminator;
    // an id length of size or more makes it a faulty one on purpose.
    const size_t room = static_cast<size_t>(size);
    if (id.size() < room) {
        memcpy(buffer, id.c_str(), id.size() + 1);
    } else {
        // Fills the buffer without a terminator but stays inside it: a 40-character id in 40 bytes
        // leaves no room for the zero.
        memcpy(buffer, id.data(), room);
    }
    return 1;
}

extern "C" int32_t __cdecl StandIn_DictionaryCreate(HostDictionary** d) {
    if (!d) return 0;
    Dictionary* created = new Dictionary();
    {
        State& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        // Registered before the caller gets the handle, so a delete from another thread will find
        // it.
        s.live.insert(created);
    }
    *d = created->handle();
    return 1;
}

extern "C" int32_t __cdecl StandIn_DictionaryDelete(HostDictionary** d) {
    if (!d || !*d) return 0;
    Dictionary* target = Dictionary::FromHandle(*d);
    {
        State& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        // Lookup and removal happen under one lock, so of two deletes of the same dictionary only
        // one gets past this point.
        if (s.live.erase(target) == 0) return 0;  // not one of ours: leave it
        ++s.deleted;
    }
    delete target;
    *d = nullptr;
    return 1;
}

extern "C" int32_t __cdecl StandIn_FireAfterDelay(const char* source, const char* name, int32_t delay,
                                                  int32_t flags, HostDictionary* payload) {
    Notification n;
    // A std::string can't be built from a null pointer, so a null text is stored as empty.
    n.source = source ? source : "";
    n.name = name ? name : "";
    // The delay is only recorded; the call neither waits nor schedules anything.
    n.delay = delay;
    n.flags = flags;
    if (payload) n.payload = std::shared_ptr<Dictionary>(Dictionary::FromHandle(payload)->Clone());
    n.threadId = GetCurrentThreadId();
    n.tickMs = GetTickCount64();
    std::function<void(const Notification&)> observer;
    {
        State& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        s.notifications.push_back(n);
        // Copied under the lock but called after its release: the mutex isn't recursive, so an
        // observer that calls Notifications() would otherwise deadlock. An observer replaced in
        // the meantime may still get this one call.
        observer = s.observer;
        s.arrived.notify_all();
    }
    if (observer) observer(n);
    return 1;
}

void SetInstanceIdLength(int length) {
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.idLength = length;
}

std::vector<IdRequest> IdRequests() {
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.idRequests;
}

std::vector<Notification> Notifications() {
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.notifications;
}

size_t NotificationCount() {
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.notifications.size();
}

void ClearNotifications() {
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.notifications.clear();
}

bool WaitForNotifications(size_t count, unsigned long timeoutMs) {
    State& s = Shared();
    std::unique_lock<std::mutex> guard(s.lock);
    // The condition is tested before waiting and after each wake-up, so earlier arrivals count and
    // spurious wake-ups don't. count is the total since the last clear, not the number of new
    // arrivals.
    return s.arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&] { return s.notifications.size() >= count; });
}

// An empty function turns the callback off.
void SetNotificationObserver(std::function<void(const Notification&)> observer) {
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.observer = std::move(observer);
}

int LiveServiceDictionaries() {
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return static_cast<int>(s.live.size());
}

int DeletedServiceDictionaries() {
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.deleted;
}

}  // namespace host
