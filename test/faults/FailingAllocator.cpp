#include "FailingAllocator.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace faults {

namespace {

// Allocation attempts still to pass before the one that fails; 0 when
// disarmed. Atomic: the monitor listener allocates on its own thread.
std::atomic<long> countdown(0);
std::atomic<bool> persistent(false);
std::atomic<bool> failing(false);
std::atomic<long> refused(0);
std::atomic<long> live(0);

// Programs are armed from their environment before their first allocation:
// GATEWRIGHT_FAULT_AT=n fails the n-th allocation of the run (and every
// later one with GATEWRIGHT_FAULT_PERSISTENT=1), and the file that
// GATEWRIGHT_FAULT_MARK names is created when an allocation was refused.
std::atomic<bool> environmentRead(false);
char markPath[MAX_PATH] = {};

void ReadEnvironment() {
    if (environmentRead.exchange(true)) return;
    char text[32] = {};
    const DWORD length = GetEnvironmentVariableA("GATEWRIGHT_FAULT_AT", text, sizeof text);
    if (length == 0 || length >= sizeof text) return;
    const long n = strtol(text, nullptr, 10);
    char keep[4] = {};
    const DWORD keepLength = GetEnvironmentVariableA("GATEWRIGHT_FAULT_PERSISTENT", keep, sizeof keep);
    const bool keepFailing = keepLength > 0 && keepLength < sizeof keep && keep[0] == '1';
    const DWORD markLength = GetEnvironmentVariableA("GATEWRIGHT_FAULT_MARK", markPath, sizeof markPath);
    if (markLength >= sizeof markPath) markPath[0] = '\0';
    Arm(n, keepFailing);
}

void LeaveMark() {
    if (markPath[0] == '\0') return;
    HANDLE mark = CreateFileA(markPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
}

void* Allocate(std::size_t size) {
    if (RefuseAllocation()) return nullptr;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block) NoteAllocated();
    return block;
}

void Release(void* block) {
    if (!block) return;
    NoteReleased();
    std::free(block);
}

}  // namespace

void Arm(long n, bool keepFailing) {
    failing = false;
    refused = 0;
    persistent = keepFailing;
    countdown = n > 0 ? n : 0;
}

long Disarm() {
    countdown = 0;
    failing = false;
    return refused.load();
}

long LiveAllocations() { return live.load(); }

bool RefuseAllocation() {
    ReadEnvironment();
    if (failing) {
        ++refused;
        return true;
    }
    long left = countdown.load();
    while (left > 0 && !countdown.compare_exchange_weak(left, left - 1)) {
    }
    if (left != 1) return false;
    if (persistent) failing = true;
    ++refused;
    LeaveMark();
    return true;
}

void NoteAllocated() { ++live; }
void NoteReleased() { --live; }

}  // namespace faults

// Every form of operator new and delete of the module goes through here
// (the over-aligned forms are not used by the code under test).
void* operator new(std::size_t size) {
    void* block = faults::Allocate(size);
    if (!block) throw std::bad_alloc();
    return block;
}
void* operator new[](std::size_t size) {
    void* block = faults::Allocate(size);
    if (!block) throw std::bad_alloc();
    return block;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return faults::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return faults::Allocate(size); }
void operator delete(void* block) noexcept { faults::Release(block); }
void operator delete[](void* block) noexcept { faults::Release(block); }
void operator delete(void* block, std::size_t) noexcept { faults::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { faults::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { faults::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { faults::Release(block); }
