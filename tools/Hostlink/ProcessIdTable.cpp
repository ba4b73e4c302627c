#include "ProcessIdTable.h"

#include <new>

namespace hostlink {

namespace {

const size_t kFirstTableEntries = 256;
// 16 million ids: far beyond any real system, a bound should an enumeration
// keep filling every table it is given.
const size_t kLargestTableEntries = size_t(1) << 24;

}  // namespace

bool CollectProcessIds(const ProcessEnumerator& enumerate, std::vector<uint32_t>* ids) {
    ids->clear();
    try {
        std::vector<uint32_t> table(kFirstTableEntries);
        for (;;) {
            uint32_t tableBytes = static_cast<uint32_t>(table.size() * sizeof(uint32_t));
            uint32_t written = 0;
            if (!enumerate(table.data(), tableBytes, &written)) return false;
            if (written > tableBytes) written = tableBytes;
            bool complete = written < tableBytes;
            if (complete || table.size() >= kLargestTableEntries) {
                table.resize(written / sizeof(uint32_t));
                ids->swap(table);
                return true;
            }
            table.assign(table.size() * 2, 0);
        }
    } catch (const std::bad_alloc&) {
        // Without room for a larger table there is no complete list to act on.
        ids->clear();
        return false;
    }
}

}  // namespace hostlink
