#pragma once
// Collects every process id from an enumeration that fills a caller's table
// and reports the bytes it wrote, as K32EnumProcesses does. A full table may
// mean that ids were left out, so the table grows until the reported byte
// count is smaller than the table. Kept apart from the Win32 call so that it
// builds and runs natively as well.

#include <stdint.h>

#include <functional>
#include <vector>

namespace hostlink {

// enumerate(table, tableBytes, &bytesWritten): false when the enumeration failed.
typedef std::function<bool(uint32_t* table, uint32_t tableBytes, uint32_t* bytesWritten)> ProcessEnumerator;

// The ids the last enumeration wrote; false (and ids empty) when an
// enumeration failed.
bool CollectProcessIds(const ProcessEnumerator& enumerate, std::vector<uint32_t>* ids);

}  // namespace hostlink
