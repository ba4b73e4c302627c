#pragma once
// Splitting renameFolder's value: parts separated by "&", empty parts
// skipped, the first two taken as source and target, the rest ignored.
// No Win32 here, so it also runs under the native sanitizer build.

#include <stddef.h>

#include <string>

namespace hostlink {

// Longest part taken; a longer one is refused rather than cut, since a cut
// path can name another folder.
const size_t kRenamePartMax = 319;

enum class RenameSplit { Ok, TooFewParts, PartTooLong };

RenameSplit SplitRenameValue(const std::string& value, std::string* source, std::string* target);

}  // namespace hostlink
