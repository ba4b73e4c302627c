// The five exports (names fixed by Hostlink.def).
#include <cstring>

#include "Barrier.h"
#include "HostServices.h"
#include "Hostlink.h"
#include "Instances.h"
#include "MethodDispatch.h"
#include "WindowMethods.h"

extern "C" {

// Also exported as Interop_SetOption; neither reads its arguments, and with
// __cdecl the caller removes whatever it passed.
int32_t __cdecl Interop_Load(void) { return 1; }

int32_t __cdecl Interop_SetOverride(const char* name, void* function) {
    hostlink::RunGuarded([&] { hostlink::BindService(name, function); });
    return 1;
}

int32_t __cdecl Interop_CreateInstance(const char* className, char* idBuffer, int32_t idBufferSize, void*, void*,
                                       DispatchFn* dispatch, DestroyFn* destroy, void** third, void** instance) {
    if (!className || strcmp(className, "VLM.Hostlink") != 0) return 0;
    // An out argument the plug-in cannot write makes the instance unusable.
    if (!dispatch || !destroy || !third || !instance) return 0;
    void* record = nullptr;
    hostlink::CreateOutcome outcome = hostlink::CreateOutcome::NoMemory;
    if (!hostlink::RunGuarded([&] { outcome = hostlink::CreateInstanceRecord(idBuffer, idBufferSize, &record); }) ||
        outcome != hostlink::CreateOutcome::Created) {
        return 0;
    }
    *dispatch = hostlink::DispatchMethod;
    *destroy = hostlink::DestroyInstance;
    *third = nullptr;
    *instance = record;
    return 1;
}

int32_t __cdecl Interop_Unload(void) {
    hostlink::RunGuarded([] { hostlink::DisableMonitorListener(); });
    return 1;
}

}  // extern "C"
