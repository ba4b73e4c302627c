/*
 * Turns a dictionary tree into JSON text. ToJson starts AppendDictionary, which hands each entry
 * to AppendValue, and AppendValue calls back for a nested list, so nesting in the data becomes
 * recursion here. Keys and texts go through JsonString, which decodes one UTF-8 sequence at a time
 * and emits ASCII. The Append helpers add to a string the caller owns, and no state outlives a
 * call.
 */
#include "Json.h"

#include <cmath>
#include <cstdio>

namespace host {

namespace {

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when the
// bytes there are not a valid, shortest-form sequence.
size_t DecodeUtf8(const std::string& text, size_t i, unsigned long* codePoint) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length;
    unsigned long cp;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        // Bytes 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start an overlong
        // form, and leads from 0xF5 up would pass 0x10FFFF.
        return 0;
    }
    // Checked before the loop, so a sequence cut off by the end of the text is refused without
    // reading past it.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // The lead range already excludes two-byte overlongs, so only longer forms need a lower bound;
    // E0 80 80 would decode to 0 and is refused here.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    // UTF-16 surrogates are not characters; ED A0 80 would give 0xD800.
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    *codePoint = cp;
    return length;
}

void AppendEscape(std::string* out, unsigned long unit) {
    // Holds the six characters and terminator of a unit up to 0xFFFF; larger code points must be
    // split by the caller.
    char buffer[8];
    (void)snprintf(buffer, sizeof buffer, "\\u%04lx", unit);
    *out += buffer;
}

void AppendValue(std::string* out, const Value& value);

void AppendDictionary(std::string* out, const Dictionary& d) {
    // One keyed entry makes the whole output an object, even for a list, because array elements
    // have no names. Unkeyed entries then print under an empty name.
    bool asArray = d.isList();
    for (const auto& e : d.entries()) {
        if (e->hasKey) asArray = false;
    }
    *out += asArray ? '[' : '{';
    bool first = true;
    for (const auto& e : d.entries()) {
        if (!first) *out += ',';
        first = false;
        if (!asArray) {
            *out += JsonString(e->hasKey ? e->key : std::string());
            *out += ':';
        }
        AppendValue(out, e->value);
    }
    *out += asArray ? ']' : '}';
}

void AppendValue(std::string* out, const Value& value) {
    // The item prefix is the longest text written here: 31 characters when the type is
    // -2147483648.
    char buffer[40];
    switch (value.type) {
    case ValueType::String:
        *out += JsonString(value.text);
        break;
    case ValueType::Int32:
    case ValueType::Int64:
        (void)snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value.integer));
        *out += buffer;
        break;
    case ValueType::Float64:
        // Seventeen significant digits let a double read back unchanged; 0.1 prints as
        // 0.10000000000000001.
        if (std::isfinite(value.real)) {
            (void)snprintf(buffer, sizeof buffer, "%.17g", value.real);
            *out += buffer;
        } else {
            *out += "null";  // JSON has no NaN or infinity
        }
        break;
    case ValueType::Boolean:
        *out += value.integer ? "true" : "false";
        break;
    case ValueType::List:
        if (value.list) {
            AppendDictionary(out, *value.list);
        } else {
            *out += "[]";
        }
        break;
    case ValueType::Item:
        if (value.itemType == HOSTLINK_ITEM_TYPE_STRING) {
            *out += JsonString(value.text);
        } else {
            (void)snprintf(buffer, sizeof buffer, "{\"itemType\":%ld,\"text\":", static_cast<long>(value.itemType));
            *out += buffer;
            *out += JsonString(value.text);
            *out += '}';
        }
        break;
    }
}

}  // namespace

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size();) {
        unsigned long cp = 0;
        size_t length = DecodeUtf8(utf8, i, &cp);
        if (length == 0) {
            AppendEscape(&out, 0xFFFD);
            ++i;
            continue;
        }
        i += length;
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (cp < 0x20 || cp >= 0x7F) {
                if (cp >= 0x10000) {
                    cp -= 0x10000;
                    AppendEscape(&out, 0xD800 + (cp >> 10));
                    AppendEscape(&out, 0xDC00 + (cp & 0x3FF));
                } else {
                    AppendEscape(&out, cp);
                }
            } else {
                out += static_cast<char>(cp);
            }
        }
    }
    out += '"';
    return out;
}

std::string ToJson(const Dictionary& dictionary) {
    std::string out;
    AppendDictionary(&out, dictionary);
    return out;
}

}  // namespace host
