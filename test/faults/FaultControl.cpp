// Control exports of the fault-injection build of Hostlink (Hostlink-faults.dll).
#include <stdint.h>

#include "FailingAllocator.h"

extern "C" {

// Fails the n-th allocation of the plug-in from now on (1: the next one);
// with persistent nonzero every later one fails too. 0 disarms.
int32_t __cdecl HostlinkFaults_Arm(int32_t n, int32_t persistent) {
    faults::Arm(n, persistent != 0);
    return 1;
}

// Disarms; how many allocations were refused since the last arming.
int32_t __cdecl HostlinkFaults_Disarm(void) { return static_cast<int32_t>(faults::Disarm()); }

// The plug-in's allocations that are still live (instance records included).
int32_t __cdecl HostlinkFaults_LiveAllocations(void) { return static_cast<int32_t>(faults::LiveAllocations()); }

}  // extern "C"
