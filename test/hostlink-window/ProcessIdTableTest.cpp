/*
 * Drives CollectProcessIds with enumerators made by the tests, so that the process count, a
 * failure or a wrong byte count can be chosen at will. The first three tests share a fake that
 * records the size of each table it is offered, which shows how the table grows; the last two pass
 * their own lambdas for answers the fake cannot give.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "ProcessIdTable.h"

using namespace hostlink;

namespace {

// An enumeration over a fixed process list that, like K32EnumProcesses,
// fills as much of the table as fits and reports the bytes written.
struct FakeSystem {
    std::vector<uint32_t> processes;
    std::vector<uint32_t> tableBytesSeen;
    bool fail = false;

    // The lambda keeps a pointer to this object, so the FakeSystem must outlive the enumerator.
    ProcessEnumerator enumerator() {
        return [this](uint32_t* table, uint32_t tableBytes, uint32_t* written) {
            tableBytesSeen.push_back(tableBytes);
            if (fail) return false;
            size_t fit = tableBytes / sizeof(uint32_t);
            size_t count = processes.size() < fit ? processes.size() : fit;
            // An empty vector's data() may be null, which memcpy must not get even for zero bytes.
            if (count) memcpy(table, processes.data(), count * sizeof(uint32_t));
            *written = static_cast<uint32_t>(count * sizeof(uint32_t));
            return true;
        };
    }
};

std::vector<uint32_t> Ids(size_t count) {
    std::vector<uint32_t> ids;
    // Gives 4, 8, 12 and so on: distinct and never 0, so a lost, repeated or unfilled entry breaks
    // the comparison.
    for (size_t i = 0; i < count; ++i) ids.push_back(static_cast<uint32_t>(4 * (i + 1)));
    return ids;
}

}  // namespace

TEST(CollectProcessIds, GetsEveryIdWhateverTheCount) {
    // Exactly 256 or 512 ids fill a table completely, which looks the same as a cut list.
    const size_t counts[] = {0, 1, 255, 256, 257, 511, 512, 513, 1000, 5000};
    for (size_t count : counts) {
        FakeSystem system;
        system.processes = Ids(count);
        std::vector<uint32_t> ids;
        ASSERT_TRUE(CollectProcessIds(system.enumerator(), &ids)) << count;
        EXPECT_EQ(ids, system.processes) << count;
        // The last table had room to spare: that is how the list is known whole.
        EXPECT_GT(system.tableBytesSeen.back(), count * sizeof(uint32_t)) << count;
    }
}

TEST(CollectProcessIds, StartsWith256EntriesAndDoubles) {
    FakeSystem system;
    system.processes = Ids(600);
    std::vector<uint32_t> ids;
    ASSERT_TRUE(CollectProcessIds(system.enumerator(), &ids));
    // 600 ids take 2400 bytes: the first two tables come back full, the third has room.
    EXPECT_EQ(system.tableBytesSeen, (std::vector<uint32_t>{1024, 2048, 4096}));
}

TEST(CollectProcessIds, FailedEnumerationGivesNothing) {
    FakeSystem system;
    system.processes = Ids(10);
    system.fail = true;
    std::vector<uint32_t> ids = {1, 2, 3};
    EXPECT_FALSE(CollectProcessIds(system.enumerator(), &ids));
    EXPECT_TRUE(ids.empty());
}

TEST(CollectProcessIds, FailureWhileGrowingGivesNothing) {
    std::vector<uint32_t> ids;
    int calls = 0;
    bool ok = CollectProcessIds(
        [&](uint32_t*, uint32_t tableBytes, uint32_t* written) {
            *written = tableBytes;  // always full at first
            // The first call succeeds with a full table, the second fails.
            return ++calls < 2;
        },
        &ids);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ids.empty());
}

TEST(CollectProcessIds, ByteCountPastTheTableIsCut) {
    std::vector<uint32_t> ids;
    bool ok = CollectProcessIds(
        [](uint32_t* table, uint32_t tableBytes, uint32_t* written) {
            // The first table of 1024 bytes is answered with 1124.
            if (tableBytes >= 2048) {
                table[0] = 8;
                *written = 4;
            } else {
                *written = tableBytes + 100;  // a faulty count
            }
            return true;
        },
        &ids);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ids, (std::vector<uint32_t>{8}));
}
