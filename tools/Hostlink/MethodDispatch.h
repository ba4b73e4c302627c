#pragma once
// DispatchMethod: chooses one of the fifteen methods by its exact name, reads
// "value" for the methods that take one and stores their result keys.

#include "Hostlink.h"

namespace hostlink {

// 1 when "method" names one of the methods (its outcome is in result), 0 when
// "method" is missing, not text, or names none; then nothing is written.
// Also 0, with nothing read or written, when either dictionary is null.
int32_t __cdecl DispatchMethod(void* instance, HostDictionary* arguments, HostDictionary* result);

}  // namespace hostlink
