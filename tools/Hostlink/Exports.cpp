// Placeholder exports until the plug-in's entry points land.
#include "Hostlink.h"
#include "WindowMethods.h"

extern "C" {
int32_t __cdecl Interop_Load(void) { return 1; }
int32_t __cdecl Interop_SetOverride(const char*, void*) { return 1; }
int32_t __cdecl Interop_CreateInstance(const char*, char*, int32_t, void*, void*, DispatchFn*, DestroyFn*, void**,
                                       void**) {
    return 0;
}
int32_t __cdecl Interop_Unload(void) {
    hostlink::DisableMonitorListener();
    return 1;
}
}
