#pragma once
// The allocator of the fault-injection builds (never linked into a shipped
// binary): it replaces operator new and delete of the module it is linked
// into, fails the n-th allocation on request and counts the live ones.
// Armed either by a call (a DLL's control exports) or, for a program, from
// the environment (see ArmFromEnvironment).

namespace faults {

// Fails the n-th allocation from now on (1: the next one); with persistent
// set, every allocation after it fails too. n of 0 or less disarms.
void Arm(long n, bool persistent);
// Disarms; the number of allocations refused since the last Arm.
long Disarm();
// Allocations made and not yet released.
long LiveAllocations();

// For allocations that do not go through operator new (a heap block of the
// system's): true when this one is to fail; otherwise the caller allocates
// and reports it with NoteAllocated, and its release with NoteReleased.
bool RefuseAllocation();
void NoteAllocated();
void NoteReleased();

}  // namespace faults
