#pragma once
// Loads a Hostlink.dll the way the launcher's interop host does: LoadLibraryW,
// the five exports by name, the services bound by name through
// Interop_SetOverride, instances created and methods called with an
// arguments dictionary.

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "HostDictionary.h"
#include "Json.h"
#include "StandInServices.h"

namespace host {

// The fifteen service names in the plug-in's table order.
const std::vector<std::string>& ServiceNames();
// The four services the plug-in calls, by name, bound to the stand-in's own.
struct ServiceBinding {
    std::string name;
    void* function;
};
std::vector<ServiceBinding> StandardServices();

// Hostlink.dll beside the running executable.
std::wstring DefaultPluginPath();

// One created instance; destroyed through the plug-in when it goes.
class Instance {
public:
    Instance() = default;
    ~Instance();
    Instance(Instance&& other) noexcept;
    Instance& operator=(Instance&& other) noexcept;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool valid() const { return record != nullptr && dispatch != nullptr; }
    // DestroyInstance through the plug-in; returns its result (0 when none).
    int32_t Destroy();

    int32_t created = 0;        // Interop_CreateInstance's result
    std::string id;             // the id buffer's text after the call
    void* record = nullptr;     // out 9
    DispatchFn dispatch = nullptr;  // out 6
    DestroyFn destroy = nullptr;    // out 7
    void* third = nullptr;          // out 8
};

struct CallResult {
    int32_t status = 0;  // DispatchMethod's result
    std::unique_ptr<Dictionary> result;
    std::string json() const { return result ? ToJson(*result) : std::string("{}"); }
};

class PluginHost {
public:
    PluginHost() = default;
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // LoadLibraryW and the five exports; false (and error() says why) when
    // the library or an export is missing.
    bool Load(const std::wstring& path = DefaultPluginPath());
    // Binds StandardServices(), leaving out the names in except.
    void BindStandardServices(const std::vector<std::string>& except = {});
    int32_t Bind(const char* name, void* function) { return setOverride_(name, function); }
    // Interop_Unload, then FreeLibrary (also done by the destructor unless
    // KeepLoaded was called).
    int32_t Unload();
    void KeepLoaded() { keepLoaded_ = true; }

    // Interop_CreateInstance with an id buffer of idBufferSize bytes; the
    // buffer is pre-filled with 'X' so a test sees what was written.
    Instance Create(const std::string& className = "VLM.Hostlink", int32_t idBufferSize = 64,
                    std::vector<char>* idBuffer = nullptr);

    // DispatchMethod with {"method": method, "value": *value when given}.
    CallResult Call(const Instance& instance, const std::string& method, const std::string* value = nullptr);
    CallResult Call(const Instance& instance, const std::string& method, const std::string& value) {
        return Call(instance, method, &value);
    }
    // DispatchMethod with an arguments dictionary of the test's own.
    CallResult Dispatch(const Instance& instance, Dictionary& arguments);

    // The raw exports (the Load/SetOption pair takes any arguments; cdecl
    // lets a caller pass some).
    typedef int32_t(__cdecl* AnyArgsFn)(void*, void*, void*);
    typedef int32_t(__cdecl* SetOverrideFn)(const char*, void*);
    typedef int32_t(__cdecl* CreateInstanceFn)(const char*, char*, int32_t, void*, void*, DispatchFn*, DestroyFn*,
                                               void**, void**);
    typedef int32_t(__cdecl* UnloadFn)(void);
    AnyArgsFn load() const { return load_; }
    AnyArgsFn setOption() const { return setOption_; }
    SetOverrideFn setOverride() const { return setOverride_; }
    CreateInstanceFn createInstance() const { return createInstance_; }
    UnloadFn unload() const { return unload_; }
    HMODULE module() const { return module_; }
    const std::string& error() const { return error_; }

private:
    HMODULE module_ = nullptr;
    bool keepLoaded_ = false;
    bool unloaded_ = false;
    AnyArgsFn load_ = nullptr;
    AnyArgsFn setOption_ = nullptr;
    SetOverrideFn setOverride_ = nullptr;
    CreateInstanceFn createInstance_ = nullptr;
    UnloadFn unload_ = nullptr;
    std::string error_;
};

}  // namespace host
