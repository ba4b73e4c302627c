/*
 * Loads the plug-in library, resolves its five exports and lets tests bind services, create
 * instances and send method calls. Load must succeed first, since binding and creation use the
 * stored export pointers without a null check. Create fills an Instance with the pointers the
 * plug-in hands out; Call builds an arguments dictionary and Dispatch sends it. An Instance must
 * go before its PluginHost frees the library, because Destroy calls code inside it.
 */
#include "PluginHost.h"

#include <cstring>

namespace host {

namespace {

// FARPROC's own type differs from every export's; going through void*
// states that the cast is meant.
template <typename Function>
Function Export(HMODULE module, const char* name) {
    // A name the module doesn't export gives null, which Load reports as an error.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

const std::vector<std::string>& ServiceNames() {
    static const std::vector<std::string> names = {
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
    return names;
}

// The addresses travel as void*, so the compiler can't compare signatures: each function must
// match what the plug-in calls under that name.
std::vector<ServiceBinding> StandardServices() {
    return {
        {"Interop_GenerateInstanceId", reinterpret_cast<void*>(&StandIn_GenerateInstanceId)},
        {"Dictionary_Create", reinterpret_cast<void*>(&StandIn_DictionaryCreate)},
        {"Dictionary_Delete", reinterpret_cast<void*>(&StandIn_DictionaryDelete)},
        {"NotificationCenter_FireAfterDelay", reinterpret_cast<void*>(&StandIn_FireAfterDelay)},
    };
}

std::wstring DefaultPluginPath() {
    wchar_t buffer[1024] = {};
    DWORD length = GetModuleFileNameW(nullptr, buffer, ARRAYSIZE(buffer));
    std::wstring path(buffer, length);
    size_t slash = path.find_last_of(L"\\/");
    // Keeps the trailing separator, so C:\t\a.exe gives C:\t\. With no separator the result is the
    // bare file name, and LoadLibraryW searches for it.
    path = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    return path + L"Hostlink.dll";
}

Instance::~Instance() { Destroy(); }

// The member initializers run first, so the Destroy inside the assignment finds null pointers and
// does nothing.
Instance::Instance(Instance&& other) noexcept { *this = std::move(other); }

Instance& Instance::operator=(Instance&& other) noexcept {
    if (this != &other) {
        // The record held so far is destroyed before its pointer is overwritten; otherwise it
        // would leak.
        Destroy();
        created = other.created;
        id = std::move(other.id);
        record = other.record;
        dispatch = other.dispatch;
        destroy = other.destroy;
        third = other.third;
        // Clearing these two keeps the moved-from object from destroying the record a second time;
        // its null record also makes valid() false.
        other.record = nullptr;
        other.destroy = nullptr;
    }
    return *this;
}

int32_t Instance::Destroy() {
    // Covers an instance that was never created, was moved from or is already destroyed.
    if (!destroy || !record) return 0;
    int32_t result = destroy(&record);
    // Cleared whatever the plug-in returned, so a later Destroy or the destructor won't pass the
    // same record again.
    record = nullptr;
    return result;
}

PluginHost::~PluginHost() {
    // Interop_Unload has to run before FreeLibrary, after which its address is no longer valid.
    // unload_ can be null here when Load found the library but not that export. KeepLoaded skips
    // both steps.
    if (module_ && !keepLoaded_) {
        if (!unloaded_ && unload_) unload_();
        FreeLibrary(module_);
    }
}

bool PluginHost::Load(const std::wstring& path) {
    module_ = LoadLibraryW(path.c_str());
    if (!module_) {
        error_ = "LoadLibraryW failed with " + std::to_string(GetLastError());
        return false;
    }
    load_ = Export<AnyArgsFn>(module_, "Interop_Load");
    setOption_ = Export<AnyArgsFn>(module_, "Interop_SetOption");
    setOverride_ = Export<SetOverrideFn>(module_, "Interop_SetOverride");
    createInstance_ = Export<CreateInstanceFn>(module_, "Interop_CreateInstance");
    unload_ = Export<UnloadFn>(module_, "Interop_Unload");
    if (!load_ || !setOption_ || !setOverride_ || !createInstance_ || !unload_) {
        // module_ stays set, and the destructor frees it.
        error_ = "an export is missing";
        return false;
    }
    return true;
}

void PluginHost::BindStandardServices(const std::vector<std::string>& except) {
    for (const ServiceBinding& s : StandardServices()) {
        bool skip = false;
        // Names match exactly. The result of each binding is dropped; a test that needs it calls
        // Bind.
        for (const std::string& name : except) skip = skip || name == s.name;
        if (!skip) setOverride_(s.name.c_str(), s.function);
    }
}

int32_t PluginHost::Unload() {
    // A second call returns 0 without reaching the plug-in. The module stays mapped after Unload
    // until the destructor frees it.
    if (!unload_ || unloaded_) return 0;
    unloaded_ = true;
    return unload_();
}

Instance PluginHost::Create(const std::string& className, int32_t idBufferSize, std::vector<char>* idBuffer) {
    std::vector<char> local;
    std::vector<char>& buffer = idBuffer ? *idBuffer : local;
    // One guard byte past the stated size shows a write beyond it.
    buffer.assign(static_cast<size_t>(idBufferSize > 0 ? idBufferSize : 0) + 1, 'X');
    Instance instance;
    // A size of zero or less is passed on as it is, with a null buffer, so a test can see how the
    // plug-in answers it.
    instance.created = createInstance_(className.c_str(), idBufferSize > 0 ? buffer.data() : nullptr, idBufferSize,
                                       nullptr, nullptr, &instance.dispatch, &instance.destroy, &instance.third,
                                       &instance.record);
    if (idBufferSize > 0) {
        // Bounded by the stated size, since the plug-in may leave no terminator. A 64-byte buffer
        // it never touched gives an id of 64 'X' characters.
        size_t length = strnlen(buffer.data(), static_cast<size_t>(idBufferSize));
        instance.id.assign(buffer.data(), length);
    }
    return instance;
}

// A null value leaves the "value" argument out altogether, which differs from sending an empty
// one.
CallResult PluginHost::Call(const Instance& instance, const std::string& method, const std::string* value) {
    Dictionary arguments;
    arguments.SetString("method", method);
    if (value) arguments.SetString("value", *value);
    return Dispatch(instance, arguments);
}

CallResult PluginHost::Dispatch(const Instance& instance, Dictionary& arguments) {
    CallResult call;
    call.result.reset(new Dictionary());
    // Without a dispatch pointer the status stays 0 and the result is an empty dictionary, so
    // callers can read call.result without a null check.
    if (instance.dispatch) {
        call.status = instance.dispatch(instance.record, arguments.handle(), call.result->handle());
    }
    return call;
}

}  // namespace host
