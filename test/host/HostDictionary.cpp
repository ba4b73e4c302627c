/*
 * Backs a C table of dictionary functions with an ordered list of owned entries, so that a plug-in
 * holding a HostDictionary pointer and host code calling the class work on the same data. A call
 * through the table reaches its Dictionary by the self pointer kept behind the handle, then writes
 * through Put or looks up through Find. The table functions return 1 when done and 0 when refused.
 * Entries are heap objects that nothing here removes, so an Entry address handed out as an item
 * stays valid as long as its dictionary.
 */
#include "HostDictionary.h"

#include <cstring>

namespace host {

namespace {

// Value owns its list through a unique_ptr and so has no copy constructor. Fields are copied one
// by one, and a field added to Value must be added here too or clones lose it.
Value CopyValue(const Value& from) {
    Value to;
    to.type = from.type;
    to.text = from.text;
    to.integer = from.integer;
    to.real = from.real;
    to.itemType = from.itemType;
    if (from.list) to.list = from.list->Clone();
    return to;
}

// Int32 and Boolean share the 64-bit field with Int64; an int32_t of -1 widens to -1, and only the
// type tells them apart.
Value Scalar(ValueType type, int64_t integer) {
    Value v;
    v.type = type;
    v.integer = integer;
    return v;
}

void HandOut(Entry* entry, void** item) {
    if (item) *item = entry;
}

}  // namespace

// The C operation table; every function checks what it is handed, since a
// faulty plug-in is exactly what the tests look for.
struct DictionaryOps {
    static Dictionary* Self(HostDictionary* d) { return Dictionary::FromHandle(d); }

    static int32_t __cdecl SetString(HostDictionary* d, const char* key, const char* text, void** item) {
        if (!d || !key || !text) return 0;
        Value v;
        v.type = ValueType::String;
        v.text = text;
        std::string k(key);
        HandOut(Self(d)->Put(&k, std::move(v)), item);
        return 1;
    }
    static int32_t __cdecl SetInt32(HostDictionary* d, const char* key, int32_t value, void** item) {
        if (!d || !key) return 0;
        std::string k(key);
        HandOut(Self(d)->Put(&k, Scalar(ValueType::Int32, value)), item);
        return 1;
    }
    static int32_t __cdecl SetInt64(HostDictionary* d, const char* key, int64_t value, void** item) {
        if (!d || !key) return 0;
        std::string k(key);
        HandOut(Self(d)->Put(&k, Scalar(ValueType::Int64, value)), item);
        return 1;
    }
    static int32_t __cdecl SetFloat64(HostDictionary* d, const char* key, double value, void** item) {
        if (!d || !key) return 0;
        Value v;
        v.type = ValueType::Float64;
        v.real = value;
        std::string k(key);
        HandOut(Self(d)->Put(&k, std::move(v)), item);
        return 1;
    }
    static int32_t __cdecl SetBoolean(HostDictionary* d, const char* key, int32_t value, void** item) {
        if (!d || !key) return 0;
        std::string k(key);
        HandOut(Self(d)->Put(&k, Scalar(ValueType::Boolean, value != 0 ? 1 : 0)), item);
        return 1;
    }
    // A new, empty list is made on each call. Setting the same key again destroys the earlier
    // list, and the handle given out for it dies with it.
    static int32_t __cdecl SetList(HostDictionary* d, const char* key, HostDictionary** list, void** item) {
        if (!d || !key) return 0;
        Value v;
        v.type = ValueType::List;
        v.list.reset(new Dictionary());
        v.list->isList_ = true;
        // Taken before v is moved from; the move passes on the pointer, not the Dictionary, so the
        // handle stays good.
        HostDictionary* handle = v.list->handle();
        std::string k(key);
        HandOut(Self(d)->Put(&k, std::move(v)), item);
        if (list) *list = handle;
        return 1;
    }
    // Unlike the setters this accepts a null key, and then appends on each call. The item starts
    // with type code 0 and empty text until the two SetItem functions fill it.
    static int32_t __cdecl AddItem(HostDictionary* d, const char* key, void** item) {
        if (!d) return 0;
        Value v;
        v.type = ValueType::Item;
        std::string k(key ? key : "");
        HandOut(Self(d)->Put(key ? &k : nullptr, std::move(v)), item);
        return 1;
    }
    static int32_t __cdecl HasKey(HostDictionary* d, const char* key) {
        if (!d || !key) return 0;
        Dictionary* self = Self(d);
        // Logged before the look-up, so keys that are missing are recorded as well.
        self->readLog_.push_back(key);
        return self->Has(key) ? 1 : 0;
    }
    static int32_t __cdecl GetString(HostDictionary* d, const char* key, const char** text) {
        if (!d || !key) return 0;
        Dictionary* self = Self(d);
        self->readLog_.push_back(key);
        const Entry* e = self->Find(key);
        if (!e || e->value.type != ValueType::String) return 0;
        // Points into the entry's own string: it holds until that value is replaced or the
        // dictionary is destroyed.
        if (text) *text = e->value.text.c_str();
        return 1;
    }
    // Accepts an item only from the dictionary that created it. The owner is read through the
    // pointer, so a non-null item must point to a live Entry.
    static Entry* OwnItem(HostDictionary* d, void* item) {
        Entry* e = static_cast<Entry*>(item);
        return (e && e->owner == Self(d)) ? e : nullptr;
    }
    static int32_t __cdecl SetItemType(HostDictionary* d, void* item, int32_t type) {
        if (!d) return 0;
        Entry* e = OwnItem(d, item);
        // The other setters hand out entries too, but only those made by AddItem may be changed
        // here.
        if (!e || e->value.type != ValueType::Item) return 0;
        e->value.itemType = type;
        return 1;
    }
    static int32_t __cdecl SetItemString(HostDictionary* d, void* item, const char* text) {
        if (!d || !text) return 0;
        Entry* e = OwnItem(d, item);
        if (!e || e->value.type != ValueType::Item) return 0;
        e->value.text = text;
        return 1;
    }
};

// One constant table serves all dictionaries. The initialisers are positional, so their order must
// match the members of HostDictionaryOps.
const HostDictionaryOps* StandardOps() {
    static const HostDictionaryOps ops = {
        DictionaryOps::SetString,  DictionaryOps::SetInt32,   DictionaryOps::SetInt64,
        DictionaryOps::SetFloat64, DictionaryOps::SetBoolean, DictionaryOps::SetList,
        DictionaryOps::AddItem,    DictionaryOps::HasKey,     DictionaryOps::GetString,
        DictionaryOps::SetItemType, DictionaryOps::SetItemString,
    };
    return &ops;
}

Dictionary::Dictionary() {
    header_.base.ops = StandardOps();
    header_.self = this;
}

Dictionary::~Dictionary() = default;

Dictionary* Dictionary::FromHandle(HostDictionary* d) {
    // Header is standard-layout with base first, so the two addresses agree.
    return d ? reinterpret_cast<Header*>(d)->self : nullptr;
}

// Nested lists are cloned in turn through CopyValue. The read log is not carried over.
std::unique_ptr<Dictionary> Dictionary::Clone() const {
    std::unique_ptr<Dictionary> copy(new Dictionary());
    copy->isList_ = isList_;
    for (const auto& e : entries_) {
        std::unique_ptr<Entry> c(new Entry());
        c->hasKey = e->hasKey;
        c->key = e->key;
        c->value = CopyValue(e->value);
        // Owned by the copy, so an item handle from the original is refused by the clone.
        c->owner = copy.get();
        copy->entries_.push_back(std::move(c));
    }
    return copy;
}

Entry* Dictionary::Put(const std::string* key, Value value) {
    if (key) {
        for (auto& e : entries_) {
            // Keyless entries hold an empty key string, so without the hasKey test a put under ""
            // would overwrite one of them.
            if (e->hasKey && e->key == *key) {
                // A setter replaces the value but keeps the key's place.
                e->value = std::move(value);
                return e.get();
            }
        }
    }
    std::unique_ptr<Entry> e(new Entry());
    e->hasKey = key != nullptr;
    if (key) e->key = *key;
    e->value = std::move(value);
    e->owner = this;
    entries_.push_back(std::move(e));
    // The address of the Entry itself, not of the vector slot, so later growth of the vector
    // leaves it valid.
    return entries_.back().get();
}

void Dictionary::SetString(const std::string& key, const std::string& text) {
    Value v;
    v.type = ValueType::String;
    v.text = text;
    Put(&key, std::move(v));
}

void Dictionary::SetInt32(const std::string& key, int32_t value) { Put(&key, Scalar(ValueType::Int32, value)); }

const Entry* Dictionary::Find(const std::string& key) const {
    for (const auto& e : entries_) {
        if (e->hasKey && e->key == key) return e.get();
    }
    return nullptr;
}

// In insertion order; keyless items are skipped, so the result can be shorter than size().
std::vector<std::string> Dictionary::Keys() const {
    std::vector<std::string> keys;
    for (const auto& e : entries_) {
        if (e->hasKey) keys.push_back(e->key);
    }
    return keys;
}

bool Dictionary::GetText(const std::string& key, std::string* text) const {
    const Entry* e = Find(key);
    if (!e || e->value.type != ValueType::String) return false;
    if (text) *text = e->value.text;
    return true;
}

// The type must match exactly: a 5 stored as Int32 is not found when asked for as Int64.
bool Dictionary::GetInteger(const std::string& key, ValueType type, int64_t* value) const {
    const Entry* e = Find(key);
    if (!e || e->value.type != type) return false;
    if (value) *value = e->value.integer;
    return true;
}

bool Dictionary::GetReal(const std::string& key, double* value) const {
    const Entry* e = Find(key);
    if (!e || e->value.type != ValueType::Float64) return false;
    if (value) *value = e->value.real;
    return true;
}

// The list stays owned by its entry; null means a missing key or another type.
const Dictionary* Dictionary::GetList(const std::string& key) const {
    const Entry* e = Find(key);
    return (e && e->value.type == ValueType::List) ? e->value.list.get() : nullptr;
}

std::vector<std::string> Dictionary::ItemTexts() const {
    std::vector<std::string> texts;
    for (const auto& e : entries_) {
        if (e->value.type == ValueType::Item && e->value.itemType == HOSTLINK_ITEM_TYPE_STRING) {
            texts.push_back(e->value.text);
        }
    }
    return texts;
}

}  // namespace host
