// handleModsFolder and getModsFolderRenameEuIfSolo on the mods folders in
// the prefix user's Documents folder (shared: these tests hold a lock).
#include "HostlinkTestSupport.h"

#include <shlobj.h>

#include <atomic>

using namespace hostlink_test;
using testing_support::DirectoryExists;
using testing_support::ReadFileBytes;
using testing_support::RemoveTree;
using testing_support::WriteFileBytes;

namespace {

struct MoveWatch {
    const std::wstring* liveArchive = nullptr;
    const std::wstring* liveeu = nullptr;
    std::atomic<bool> stop{false};
    ULONGLONG archivedAt = 0;  // first seen: archive made, liveeu not yet moved
    ULONGLONG movedAt = 0;     // first seen: liveeu moved
    bool liveeuFirst = false;  // liveeu moved before live was archived
};

DWORD WINAPI WatchMoves(void* parameter) {
    MoveWatch* w = static_cast<MoveWatch*>(parameter);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    while (!w->stop && w->movedAt == 0) {
        bool archived = DirectoryExists(*w->liveArchive);
        bool liveeuThere = DirectoryExists(*w->liveeu);
        ULONGLONG now = GetTickCount64();
        if (!liveeuThere) {
            w->movedAt = now;
            w->liveeuFirst = w->archivedAt == 0;
        } else if (archived && w->archivedAt == 0) {
            w->archivedAt = now;
        }
        Sleep(1);
    }
    return 0;
}

}  // namespace

class ModsFolders : public HostlinkTest {
protected:
    void SetUp() override {
        HostlinkTest::SetUp();
        wchar_t documents[MAX_PATH] = {};
        ASSERT_TRUE(SUCCEEDED(
            SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, documents)));
        base = std::wstring(documents) + L"\\Vaelmoor Online";
        live = base + L"\\live";
        liveeu = base + L"\\liveeu";
        liveArchive = live + L"_archive";
        liveeuArchive = liveeu + L"_archive";
        Clean();
        ASSERT_TRUE(MakeFolders(base));
    }
    void TearDown() override { Clean(); }
    void Clean() {
        for (const std::wstring* path : {&live, &liveeu, &liveArchive, &liveeuArchive}) {
            RemoveTree(*path);
            DeleteFileW(path->c_str());
        }
    }
    // A mods folder with a marker file naming where it came from.
    void Make(const std::wstring& folder, const std::string& marker) {
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(folder + L"\\marker.txt", marker));
    }
    std::string Marker(const std::wstring& folder) { return ReadFileBytes(folder + L"\\marker.txt"); }

    std::wstring base, live, liveeu, liveArchive, liveeuArchive;
};

// "N" (any value that begins with it) archives live, then moves liveeu in;
// the result is the last move's, false when it succeeded.
TEST_F(ModsFolders, NorthAmericaArchivesLiveThenMovesLiveeuIn) {
    struct Case {
        const char* name;
        const char* value;
        bool live, liveeu;
        bool returnValue;
        const char* liveAfter;     // marker in live afterwards, "" for none
        const char* archiveAfter;  // marker in live_archive afterwards, "" for none
        bool liveeuAfter;
    };
    const Case cases[] = {
        {"both folders", "NA", true, true, false, "liveeu", "live", false},
        {"no liveeu: the second move fails", "N", true, false, true, "", "live", false},
        {"no live: the first move fails, nothing moves", "N", false, true, true, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        if (c.live) Make(live, "live");
        if (c.liveeu) Make(liveeu, "liveeu");
        host::CallResult call = Call("handleModsFolder", c.value);
        EXPECT_EQ(BoolAt(call, "returnValue"), c.returnValue);
        EXPECT_EQ(DirectoryExists(live) ? Marker(live) : std::string(), c.liveAfter);
        EXPECT_EQ(DirectoryExists(liveArchive) ? Marker(liveArchive) : std::string(), c.archiveAfter);
        EXPECT_EQ(DirectoryExists(liveeu), c.liveeuAfter);
        if (c.liveeuAfter) {
            EXPECT_EQ(Marker(liveeu), "liveeu");
        }
    }
}

// The two moves in their order, with the pause between them: a watcher on a
// thread of its own sees live archived while liveeu is still there, and that
// state lasts about one second (at least half of it, however late the
// watcher saw it begin; without the pause it would last no time at all).
TEST_F(ModsFolders, NorthAmericaPausesOneSecondBetweenItsTwoMoves) {
    Make(live, "live");
    Make(liveeu, "liveeu");
    MoveWatch watch;
    watch.liveArchive = &liveArchive;
    watch.liveeu = &liveeu;
    HANDLE watcher = CreateThread(nullptr, 0, WatchMoves, &watch, 0, nullptr);
    ASSERT_NE(watcher, nullptr);
    host::CallResult call = Call("handleModsFolder", "NA");
    EXPECT_EQ(WaitForSingleObject(watcher, 10000), WAIT_OBJECT_0);
    watch.stop = true;
    WaitForSingleObject(watcher, 10000);
    CloseHandle(watcher);
    EXPECT_FALSE(BoolAt(call, "returnValue"));
    ASSERT_NE(watch.movedAt, 0u) << "liveeu was not moved";
    ASSERT_FALSE(watch.liveeuFirst) << "liveeu moved before live was archived";
    ASSERT_NE(watch.archivedAt, 0u);
    EXPECT_GE(watch.movedAt - watch.archivedAt, 500u) << "no pause between the moves";
    EXPECT_LT(watch.movedAt - watch.archivedAt, 5000u);
    EXPECT_EQ(Marker(live), "liveeu");
}

TEST_F(ModsFolders, EuropeArchivesLiveeuUnlessTheArchiveExists) {
    Make(liveeu, "liveeu");
    Make(liveeuArchive, "old archive");
    host::CallResult blocked = Call("handleModsFolder", "E");
    EXPECT_TRUE(BoolAt(blocked, "returnValue"));
    EXPECT_EQ(Marker(liveeu), "liveeu");
    EXPECT_EQ(Marker(liveeuArchive), "old archive");

    RemoveTree(liveeuArchive);
    host::CallResult moved = Call("handleModsFolder", "EU");
    EXPECT_FALSE(BoolAt(moved, "returnValue"));
    EXPECT_EQ(Marker(liveeuArchive), "liveeu");
    EXPECT_FALSE(DirectoryExists(liveeu));
}

TEST_F(ModsFolders, OtherRegionLettersMoveNothing) {
    Make(live, "live");
    Make(liveeu, "liveeu");
    for (const char* value : {"", "n", "e", "X", " N", "\xc3\x89"}) {
        host::CallResult call = Call("handleModsFolder", value);
        EXPECT_EQ(call.status, 1);
        EXPECT_FALSE(BoolAt(call, "returnValue")) << "'" << value << "'";
    }
    EXPECT_EQ(Marker(live), "live");
    EXPECT_EQ(Marker(liveeu), "liveeu");
    EXPECT_FALSE(DirectoryExists(liveArchive));
    EXPECT_FALSE(DirectoryExists(liveeuArchive));
}

TEST_F(ModsFolders, RenameEuIfSoloCountsAndMovesALoneLiveeu) {
    struct Case {
        bool live, liveeu;
        bool returnValue;
        int32_t total;
    };
    const Case cases[] = {{false, false, true, 0}, {true, false, true, 1}, {true, true, true, 2},
                          {false, true, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.live ? "live" : "no live") + (c.liveeu ? ", liveeu" : ", no liveeu"));
        Clean();
        if (c.live) Make(live, "live");
        if (c.liveeu) Make(liveeu, "liveeu");
        host::CallResult call = Call("getModsFolderRenameEuIfSolo");
        EXPECT_EQ(call.result->Keys(), std::vector<std::string>({"returnValue", "totalNumOfFolders"}));
        EXPECT_EQ(BoolAt(call, "returnValue"), c.returnValue) << c.live << c.liveeu;
        EXPECT_EQ(Int32At(call, "totalNumOfFolders"), c.total) << c.live << c.liveeu;
        if (c.live) {
            EXPECT_EQ(Marker(live), "live");
        }
        if (c.live && c.liveeu) {
            EXPECT_EQ(Marker(liveeu), "liveeu");
        }
        if (!c.live && c.liveeu) {
            EXPECT_EQ(Marker(live), "liveeu") << "the lone liveeu becomes live";
            EXPECT_FALSE(DirectoryExists(liveeu));
        }
    }
}

TEST_F(ModsFolders, RenameEuIfSoloReportsAFailedMove) {
    // A file named live is no mods folder, but it blocks the move.
    ASSERT_TRUE(WriteFileBytes(live, "a file"));
    Make(liveeu, "liveeu");
    host::CallResult call = Call("getModsFolderRenameEuIfSolo");
    EXPECT_FALSE(BoolAt(call, "returnValue"));
    EXPECT_EQ(Int32At(call, "totalNumOfFolders"), 1);
    EXPECT_EQ(Marker(liveeu), "liveeu");
}
