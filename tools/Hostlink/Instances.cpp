#include "Instances.h"

#include <windows.h>

#include <cstring>

#include "HostServices.h"

#ifdef HOSTLINK_FAULT_INJECTION
// Test builds only: the allocator that fails the n-th allocation on request
// also decides for the record, and counts it while it lives.
#include "FailingAllocator.h"
#endif

namespace hostlink {

namespace {

// The record lives on the process heap, so it can be freed whichever C
// runtime the host uses, and its size can be checked from outside.
void* AllocateRecord() {
#ifdef HOSTLINK_FAULT_INJECTION
    if (faults::RefuseAllocation()) return nullptr;
#endif
    void* record = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kInstanceRecordSize);
#ifdef HOSTLINK_FAULT_INJECTION
    if (record) faults::NoteAllocated();
#endif
    return record;
}
void FreeRecord(void* record) {
#ifdef HOSTLINK_FAULT_INJECTION
    faults::NoteReleased();
#endif
    HeapFree(GetProcessHeap(), 0, record);
}

}  // namespace

CreateOutcome CreateInstanceRecord(char* idBuffer, int32_t idBufferSize, void** record) {
    Interop_GenerateInstanceIdFn generate = GenerateInstanceIdService();
    if (!generate) return CreateOutcome::NoIdService;
    char* block = static_cast<char*>(AllocateRecord());
    if (!block) return CreateOutcome::NoMemory;
    generate(block, kInstanceIdRoom);
    // The host promises at most 39 characters and a terminator; an id that
    // fills all 40 bytes is not one we can hand on whole.
    const size_t length = strnlen(block, kInstanceIdRoom);
    if (length >= static_cast<size_t>(kInstanceIdRoom)) {
        FreeRecord(block);
        return CreateOutcome::BadId;
    }
    // A cut id would name another instance, so a buffer without room for the
    // id and its terminator fails the creation instead.
    if (!idBuffer || idBufferSize <= 0 || length + 1 > static_cast<size_t>(idBufferSize)) {
        FreeRecord(block);
        return CreateOutcome::IdDoesNotFit;
    }
    memcpy(idBuffer, block, length + 1);
    *record = block;
    return CreateOutcome::Created;
}

int32_t __cdecl DestroyInstance(void** instance) {
    if (instance && *instance) {
        FreeRecord(*instance);
        *instance = nullptr;
    }
    return 1;
}

}  // namespace hostlink
