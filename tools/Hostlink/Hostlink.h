#pragma once
// Hostlink.dll: the binary interface between the launcher's interop host and
// the plug-in. x86, every function __cdecl, every result a 32-bit signed
// integer. The host owns its dictionaries and the texts it hands over; they
// need to stay valid only for the duration of the call.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HostDictionary HostDictionary;

// The operation table of a host dictionary. Each operation takes the
// dictionary first. Setters copy the key and value and replace an existing
// value under the same key; an item-handle out may be null.
typedef struct HostDictionaryOps {
    // Stores a text.
    int32_t(__cdecl* SetString)(HostDictionary* d, const char* key, const char* text, void** item);
    // Stores a 32-bit integer.
    int32_t(__cdecl* SetInt32)(HostDictionary* d, const char* key, int32_t value, void** item);
    // Stores a 64-bit integer.
    int32_t(__cdecl* SetInt64)(HostDictionary* d, const char* key, int64_t value, void** item);
    // Stores a 64-bit float.
    int32_t(__cdecl* SetFloat64)(HostDictionary* d, const char* key, double value, void** item);
    // Stores a boolean: 0 is false, anything else true.
    int32_t(__cdecl* SetBoolean)(HostDictionary* d, const char* key, int32_t value, void** item);
    // Stores a new empty list (itself a host dictionary) and hands it out.
    int32_t(__cdecl* SetList)(HostDictionary* d, const char* key, HostDictionary** list, void** item);
    // Appends a new item (key null for list items) and hands out its handle.
    int32_t(__cdecl* AddItem)(HostDictionary* d, const char* key, void** item);
    // Nonzero when the key is present.
    int32_t(__cdecl* HasKey)(HostDictionary* d, const char* key);
    // 1 and the text when the key holds text; the host owns the text.
    int32_t(__cdecl* GetString)(HostDictionary* d, const char* key, const char** text);
    // Sets the type of an item added with AddItem; 5 is text.
    int32_t(__cdecl* SetItemType)(HostDictionary* d, void* item, int32_t type);
    // Sets the text of an item added with AddItem.
    int32_t(__cdecl* SetItemString)(HostDictionary* d, void* item, const char* text);
} HostDictionaryOps;

// A host dictionary starts with a pointer to its operation table; the rest
// is the host's own.
struct HostDictionary {
    const HostDictionaryOps* ops;
};

#define HOSTLINK_ITEM_TYPE_STRING 5

// The method-call function: returns 1 when the arguments name one of the
// plug-in's methods (its outcome is in result), 0 otherwise.
typedef int32_t(__cdecl* DispatchFn)(void* instance, HostDictionary* arguments, HostDictionary* result);
// Frees the instance, sets *instance to null and returns 1. With a null
// address or a null *instance it frees nothing and still returns 1.
typedef int32_t(__cdecl* DestroyFn)(void** instance);

// Host services the plug-in calls (bound by name with Interop_SetOverride).
// Writes a new instance id (at most 39 characters and a terminator).
typedef int32_t(__cdecl* Interop_GenerateInstanceIdFn)(char* buffer, int32_t size);
// Stores a new empty dictionary in *d.
typedef int32_t(__cdecl* Dictionary_CreateFn)(HostDictionary** d);
// Deletes *d.
typedef int32_t(__cdecl* Dictionary_DeleteFn)(HostDictionary** d);
// Delivers a notification carrying the payload's keys and values at once;
// the host copies what it needs during the call.
typedef int32_t(__cdecl* NotificationCenter_FireAfterDelayFn)(const char* source, const char* name, int32_t delay,
                                                              int32_t flags, HostDictionary* payload);

// The exports, under exactly these names.
// Does nothing; returns 1.
int32_t __cdecl Interop_Load(void);
// Does nothing; returns 1 (the same function as Interop_Load).
int32_t __cdecl Interop_SetOption(void);
// Binds the host service of that name (one of the fifteen service names,
// compared whole and case-sensitively); binding again replaces the pointer,
// a null pointer counts as unbound, an unknown name is ignored. Returns 1.
int32_t __cdecl Interop_SetOverride(const char* name, void* function);
// Creates an instance of "VLM.Hostlink": 1 on success, with the whole id and
// its terminator in idBuffer and the four out arguments written. 0, with
// nothing written (not even idBuffer), when the class name differs, an out
// argument is null, Interop_GenerateInstanceId is not bound, the record
// cannot be allocated, or idBuffer has no room for the id and terminator.
int32_t __cdecl Interop_CreateInstance(const char* className, char* idBuffer, int32_t idBufferSize, void* unused1,
                                       void* unused2, DispatchFn* dispatch, DestroyFn* destroy, void** third,
                                       void** instance);
// Stops the monitor listener (it ends after its current pause); returns 1 at once.
int32_t __cdecl Interop_Unload(void);

#ifdef __cplusplus
}
#endif
