// The launcher's path and command line, the own path check and the growing
// process table (built natively, under ASan/UBSan).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "LauncherPath.h"
#include "ProcessTable.h"

namespace {

TEST(BuildLauncherPath, ReplacesTheOwnFileName) {
    struct Case {
        const char* ownPath;
        const char* moduleName;
        const char* launcherPath;
    };
    const Case cases[] = {
        {"C:\\Games\\Tools\\Respawner.exe", "Gatewright_Launcher.exe", "C:\\Games\\Tools\\Gatewright_Launcher.exe"},
        {"C:\\Respawner.exe", "L.exe", "C:\\L.exe"},
        {"\\\\server\\share\\R.exe", "L.exe", "\\\\server\\share\\L.exe"},
        {"C:\\a b\\c.d\\R.exe", "L.exe", "C:\\a b\\c.d\\L.exe"},
        {"C:\\dir\\", "L.exe", "C:\\dir\\L.exe"},
        {"C:/Games/Respawner.exe", "L.exe", "L.exe"},  // a forward slash is no separator
        {"C:\\Games/sub/Respawner.exe", "L.exe", "C:\\L.exe"},
        {"Respawner.exe", "L.exe", "L.exe"},
        {"", "L.exe", "L.exe"},
        {"C:\\Games\\R.exe", "", "C:\\Games\\"},
        {"C:\\Games\\R.exe", "..\\x.exe", "C:\\Games\\..\\x.exe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildLauncherPath(c.ownPath, c.moduleName), c.launcherPath) << "own path " << c.ownPath;
    }
}

TEST(BuildLauncherCommandLine, QuotedPathOneSpaceExtraArguments) {
    EXPECT_EQ(BuildLauncherCommandLine("C:\\Games\\Tools\\Gatewright_Launcher.exe", ""),
              "\"C:\\Games\\Tools\\Gatewright_Launcher.exe\" ");
    EXPECT_EQ(BuildLauncherCommandLine("C:\\G\\L.exe", "--profile demo"), "\"C:\\G\\L.exe\" --profile demo");
    EXPECT_EQ(BuildLauncherCommandLine("C:\\G\\L.exe", "\"q r\""), "\"C:\\G\\L.exe\" \"q r\"");
}

TEST(OwnPathReadWhole, OnlyAPathShorterThanTheRoom) {
    EXPECT_FALSE(OwnPathReadWhole(0, 2048));     // the query failed
    EXPECT_TRUE(OwnPathReadWhole(1, 2048));
    EXPECT_TRUE(OwnPathReadWhole(2047, 2048));
    EXPECT_FALSE(OwnPathReadWhole(2048, 2048));  // filled the buffer: may be cut
    EXPECT_FALSE(OwnPathReadWhole(5000, 2048));
}

// An enumeration over `running` processes shaped like EnumProcesses: as many
// ids as fit, the byte count of those it wrote.
struct FakeEnumeration {
    uint32_t running = 0;
    int failOnCall = -1;  // this call (0-based) fails
    int calls = 0;
    std::vector<uint32_t> rooms;

    bool operator()(uint32_t* table, uint32_t roomBytes, uint32_t& bytesReturned) {
        rooms.push_back(roomBytes);
        if (calls++ == failOnCall) return false;
        uint32_t room = roomBytes / 4;
        uint32_t count = running < room ? running : room;
        for (uint32_t i = 0; i < count; ++i) table[i] = 4 * (i + 1);
        bytesReturned = count * 4;
        return true;
    }
};

TEST(CollectProcessIds, GrowsUntilEveryIdFits) {
    for (uint32_t running : {0u, 5u, 1023u, 1024u, 1025u, 3000u, 5000u}) {
        SCOPED_TRACE(std::to_string(running) + " processes running");
        FakeEnumeration fake;
        fake.running = running;
        std::vector<uint32_t> ids;
        ASSERT_TRUE(CollectProcessIds(std::ref(fake), ids)) << running;
        ASSERT_EQ(ids.size(), running);
        for (uint32_t i = 0; i < running; ++i) ASSERT_EQ(ids[i], 4 * (i + 1));
        // A table exactly full is no proof: 1024 processes need a second call.
        EXPECT_EQ(fake.rooms.front(), 4096u);
        EXPECT_EQ(fake.calls, running < 1024 ? 1 : running < 2048 ? 2 : running < 4096 ? 3 : 4) << running;
    }
}

TEST(CollectProcessIds, FailedEnumerationGivesNoIds) {
    for (int failOnCall : {0, 1}) {
        FakeEnumeration fake;
        fake.running = 1500;
        fake.failOnCall = failOnCall;
        std::vector<uint32_t> ids(3, 7u);
        EXPECT_FALSE(CollectProcessIds(std::ref(fake), ids));
        EXPECT_TRUE(ids.empty());
    }
}

TEST(CollectProcessIds, ACountBeyondTheTableIsNotTrusted) {
    auto liar = [](uint32_t* table, uint32_t roomBytes, uint32_t& bytesReturned) {
        for (uint32_t i = 0; i < 10; ++i) table[i] = i;
        (void)roomBytes;
        bytesReturned = 10 * 4;
        return true;
    };
    std::vector<uint32_t> ids;
    EXPECT_TRUE(CollectProcessIds(liar, ids));
    EXPECT_EQ(ids.size(), 10u);

    // One that always reports a full table stops growing at the last room.
    int calls = 0;
    auto alwaysFull = [&calls](uint32_t*, uint32_t roomBytes, uint32_t& bytesReturned) {
        ++calls;
        bytesReturned = roomBytes + 64;
        return true;
    };
    EXPECT_TRUE(CollectProcessIds(alwaysFull, ids));
    EXPECT_EQ(ids.size(), kLastProcessTableRoom);
    EXPECT_EQ(calls, 13);
}

}  // namespace
