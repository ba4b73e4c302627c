#pragma once
// JSON text of a stand-in dictionary. Lists print as arrays, text items as
// strings, items of other types as {"itemType":N,"text":...}. Texts are
// taken as UTF-8 and printed in ASCII: everything beyond it as \u escapes,
// bytes that are not valid UTF-8 as \ufffd, so the output is valid JSON in
// any console code page.

#include <string>

#include "HostDictionary.h"

namespace host {

std::string ToJson(const Dictionary& dictionary);
// A JSON string literal, quotes included.
std::string JsonString(const std::string& utf8);

}  // namespace host
