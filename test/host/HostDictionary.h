#pragma once
// The stand-in host's dictionary: typed values under ordered keys, nested
// lists (themselves dictionaries) and list items with a type code and text.
// It hands the plug-in a HostDictionary whose operation table works on it.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "Hostlink.h"

namespace host {

class Dictionary;

enum class ValueType { String, Int32, Int64, Float64, Boolean, List, Item };

struct Value {
    ValueType type = ValueType::String;
    std::string text;      // String, and the text of an Item
    int64_t integer = 0;   // Int32, Int64, Boolean (0 or 1)
    double real = 0.0;     // Float64
    int32_t itemType = 0;  // Item: the type code set by SetItemType (0 until set)
    std::unique_ptr<Dictionary> list;  // List
};

struct Entry {
    bool hasKey = false;  // false for items added to a list without a key
    std::string key;
    Value value;
    const Dictionary* owner = nullptr;
};

class Dictionary {
public:
    Dictionary();
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // What the plug-in is handed; FromHandle turns it back.
    HostDictionary* handle() { return &header_.base; }
    static Dictionary* FromHandle(HostDictionary* d);

    // A deep copy (notifications keep one of the payload).
    std::unique_ptr<Dictionary> Clone() const;

    // Writing from the host's side (e.g. the arguments of a call).
    void SetString(const std::string& key, const std::string& text);
    void SetInt32(const std::string& key, int32_t value);
    Entry* Put(const std::string* key, Value value);  // null key: append a keyless item

    // Reading.
    const std::vector<std::unique_ptr<Entry>>& entries() const { return entries_; }
    const Entry* Find(const std::string& key) const;
    bool Has(const std::string& key) const { return Find(key) != nullptr; }
    std::vector<std::string> Keys() const;
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    // Typed look-ups: false when the key is missing or holds another type.
    bool GetText(const std::string& key, std::string* text) const;
    bool GetInteger(const std::string& key, ValueType type, int64_t* value) const;
    bool GetReal(const std::string& key, double* value) const;
    const Dictionary* GetList(const std::string& key) const;
    // Texts of the items of a list (items of type 5 only).
    std::vector<std::string> ItemTexts() const;

    // Keys that the plug-in asked for with GetString or HasKey, in order.
    const std::vector<std::string>& readLog() const { return readLog_; }
    bool isList() const { return isList_; }

private:
    friend struct DictionaryOps;
    struct Header {
        HostDictionary base;
        Dictionary* self;
    };
    Header header_;
    bool isList_ = false;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::string> readLog_;
};

// The operation table every stand-in dictionary carries.
const HostDictionaryOps* StandardOps();

}  // namespace host
