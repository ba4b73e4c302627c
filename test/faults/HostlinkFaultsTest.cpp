// Every Hostlink method, and instance creation and destruction, with the
// n-th allocation of the plug-in failing, n = 1, 2, 3, ... (FaultSweep.h).
#include <gtest/gtest-spi.h>
#include <shlobj.h>

#include <algorithm>

#include "FaultSweep.h"
#include "HandleSet.h"
#include "LogShareConfig.h"

using namespace faults_test;
using hostlink_test::MakeFolders;
using hostlink_test::ProviderKeys;
using hostlink_test::Utf8;
using testing_support::DirectoryExists;
using testing_support::FileExists;
using testing_support::RemoveTree;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

const char kTrue[] = "{\"returnValue\":true}";
const char kFalse[] = "{\"returnValue\":false}";
const char kNoSuccess[] = "{\"bSuccess\":false}";

std::wstring DocumentsFolder() {
    wchar_t documents[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, documents);
    return documents;
}

// A top-level window of the test process with a title of its own.
class OwnWindow {
public:
    explicit OwnWindow(const std::string& title)
        : window_(CreateWindowExA(0, "STATIC", title.c_str(), WS_OVERLAPPED, 100, 120, 300, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr)) {}
    ~OwnWindow() {
        if (window_) DestroyWindow(window_);
    }
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    bool valid() const { return window_ != nullptr; }

private:
    HWND window_;
};

}  // namespace

class HostlinkFaults : public FaultedPluginTest {};

TEST_F(HostlinkFaults, FolderTestsGiveTheirFailureForms) {
    ScratchDir dir;
    const std::string path = Utf8(dir.path());
    Sweep({"checkFolderExists", [&] { return Call("checkFolderExists", path); }, {kFalse}});
    Sweep({"isPathDirectory", [&] { return Call("isPathDirectory", path); }, {"{\"returnValue\":0}"}});
}

TEST_F(HostlinkFaults, RenameFolderFailsWithoutMovingAnything) {
    ScratchDir dir;
    const std::wstring from = dir / L"from", to = dir / L"to";
    EXPECT_GT(Sweep({"renameFolder", [&] { return Call("renameFolder", Utf8(from) + "&" + Utf8(to)); },
           {kTrue},  // the rename status -1, stored as a boolean
           [&] {
               RemoveTree(to);
               CreateDirectoryW(from.c_str(), nullptr);
           },
           [&](const std::string& json, bool) {
               EXPECT_EQ(DirectoryExists(to), json == kFalse) << json;
               EXPECT_NE(DirectoryExists(from), json == kFalse) << json;
           }}), 2) << "no allocation of the method was refused";
}

TEST_F(HostlinkFaults, DeleteFolderGivesOneAndDeletesNothing) {
    ScratchDir dir;
    const std::wstring target = dir / L"doomed";
    EXPECT_GT(Sweep({"deleteFolder", [&] { return Call("deleteFolder", Utf8(target)); },
           {"{\"returnValue\":1}"},
           [&] {
               CreateDirectoryW(target.c_str(), nullptr);
               WriteFileBytes(target + L"\\inside.txt", "x");
           },
           [&](const std::string& json, bool) {
               EXPECT_EQ(DirectoryExists(target), json != "{\"returnValue\":0}") << json;
           }}), 2) << "no allocation of the method was refused";
}

TEST_F(HostlinkFaults, ListFolderLeavesOutWhatHasNoRoom) {
    ScratchDir dir;
    WriteFileBytes(dir / L"file.txt", "x");
    CreateDirectoryW((dir / L"sub").c_str(), nullptr);
    const std::string path = Utf8(dir.path());
    EXPECT_GT(Sweep({"listFolder", [&] { return Call("listFolder", path); },
           {"{\"returnValue\":0}",  // the pattern had no room: nothing listed
            "{\"fileList\":[],\"directoryList\":[\"sub\"],\"returnValue\":0}",  // one entry left out
            "{\"fileList\":[\"file.txt\"],\"directoryList\":[],\"returnValue\":0}",
            "{\"fileList\":[],\"directoryList\":[],\"returnValue\":0}"}}), 2) << "no allocation of the method was refused";
}

TEST_F(HostlinkFaults, ProcessAndWindowMethodsGiveTheirFailureForms) {
    const std::string title = "Faults window " + std::to_string(GetCurrentProcessId());
    OwnWindow window(title);
    ASSERT_TRUE(window.valid());
    Sweep({"getWindowPosition", [&] { return Call("getWindowPosition", title); }, {kNoSuccess}});
    Sweep({"bringWindowToTop", [&] { return Call("bringWindowToTop", title); }, {kNoSuccess}});
    Sweep({"getProcessDpiAwareness", [&] { return Call("getProcessDpiAwareness"); },
           {"{\"result\":\"-\",\"value\":\"-\"}"}});
    Sweep({"getCurrentProcessId", [&] { return Call("getCurrentProcessId"); }, {}});
}

TEST_F(HostlinkFaults, KillTheLauncherStillGivesTrue) {
    Sweep({"killTheLauncher", [&] { return Call("killTheLauncher"); }, {kTrue}});
}

// The sweep's own handle check: a call that leaves a handle open while a
// handle that was open before it closes (as one of Wine's may) keeps the
// count the same, but not the set; nor does a handle of another kind opened
// under the closed one's value.
TEST_F(HostlinkFaults, SweepSeesALeftHandleBehindOneThatCloses) {
    for (const bool closeFirst : {false, true}) {
        const std::string what = closeFirst ? "closed, then left under its value" : "left, then another closed";
        HANDLE other = nullptr;
        HANDLE left = nullptr;
        SweepCase leaking{what,
                          [&] {
                              if (closeFirst && other) CloseHandle(other);
                              left = CreateMutexW(nullptr, FALSE, nullptr);
                              if (!closeFirst && other) CloseHandle(other);
                              other = nullptr;
                              return Call("getCurrentProcessId");
                          },
                          {},
                          [&] {
                              if (left) CloseHandle(left);
                              left = nullptr;
                              if (!other) other = CreateEventW(nullptr, TRUE, FALSE, nullptr);
                          }};
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            Sweep(leaking);
        }
        if (left) CloseHandle(left);
        if (other) CloseHandle(other);
        bool seen = false;
        for (int i = 0; i < failures.size(); ++i) {
            const std::string message = failures.GetTestPartResult(i).message();
            seen = seen || (message.find("handles opened and not the system's") != std::string::npos &&
                            message.find("Mutant") != std::string::npos);
        }
        EXPECT_TRUE(seen) << what << ": the sweep missed the handle left open (" << failures.size() << " failures)";
    }
}

const wchar_t kHashProvider[] = L"Microsoft Enhanced RSA and AES Cryptographic Provider";

TEST_F(HostlinkFaults, FileHashFailsWithoutHash) {
    ScratchDir dir;
    ASSERT_TRUE(WriteFileBytes(dir / L"data.bin", std::string(3000, 'h')));
    const std::string path = Utf8(dir / L"data.bin");
    SweepCase hash{"getFileSHA256Hash", [&] { return Call("getFileSHA256Hash", path); }, {kNoSuccess}};
    hash.systemKeys = ProviderKeys(kHashProvider);
    EXPECT_LE(hash.systemKeys.size(), 1u);
    EXPECT_GT(Sweep(hash), 2) << "no allocation of the method was refused";
}

TEST_F(HostlinkFaults, TransferLogStillGivesTrue) {
    // A log beside the test program (the calling process's executable), so
    // that the copy and its block are part of the sweep.
    const std::wstring log = testing_support::BinPath(L"host.developer.4.log");
    ASSERT_TRUE(WriteFileBytes(log, std::string(300 * 1024, 'l')));
    const std::wstring share = testing_support::Widen(HOSTLINK_TEST_SHARE_ROOT, CP_ACP);
    MakeFolders(share);
    const std::vector<std::wstring> before = testing_support::ListFolder(share);
    EXPECT_GT(Sweep({"transferLog", [&] { return Call("transferLog"); }, {kTrue}}), 2) << "no allocation of the method was refused";
    DeleteFileW(log.c_str());
    // The share's computer folder holds one transfer folder per second; those
    // this test made go again.
    for (const std::wstring& entry : testing_support::ListFolder(share)) {
        if (std::find(before.begin(), before.end(), entry) == before.end()) RemoveTree(share + L"\\" + entry);
    }
}

TEST_F(HostlinkFaults, ModsMethodsMoveWholeOrNotAtAll) {
    const std::wstring game = DocumentsFolder() + L"\\Vaelmoor Online";
    const std::wstring live = game + L"\\live", liveeu = game + L"\\liveeu", archive = game + L"\\liveeu_archive";
    auto clear = [&] {
        RemoveTree(live);
        RemoveTree(liveeu);
        RemoveTree(archive);
    };
    auto onlyLiveeu = [&] {
        clear();
        MakeFolders(liveeu);
    };
    EXPECT_GT(Sweep({"handleModsFolder E", [&] { return Call("handleModsFolder", "E"); },
           {kTrue},  // the move failed: -1, stored as a boolean
           onlyLiveeu,
           [&](const std::string& json, bool refused) {
               // false is also "nothing to move" when the paths had no room.
               const bool moved = DirectoryExists(archive);
               EXPECT_NE(moved, DirectoryExists(liveeu)) << json;
               if (json == kTrue || !refused) {
                   EXPECT_EQ(moved, !refused) << json;
               }
           }}), 2) << "no allocation of the method was refused";
    EXPECT_GT(Sweep({"getModsFolderRenameEuIfSolo", [&] { return Call("getModsFolderRenameEuIfSolo"); },
           {"{\"returnValue\":false,\"totalNumOfFolders\":0}", "{\"returnValue\":false,\"totalNumOfFolders\":1}"},
           onlyLiveeu,
           [&](const std::string& json, bool) {
               const bool moved = json == "{\"returnValue\":true,\"totalNumOfFolders\":1}";
               EXPECT_EQ(DirectoryExists(live), moved) << json;
               EXPECT_NE(DirectoryExists(liveeu), moved) << json;
           }}), 2) << "no allocation of the method was refused";
    clear();
}

// Interop_CreateInstance refused its record: 0 and nothing written; else an
// instance that DestroyInstance frees again.
TEST_F(HostlinkFaults, InstancesAreCreatedWholeOrNotAtAll) {
    for (int persistent = 0; persistent <= 1; ++persistent) {
        for (int n = 1;; ++n) {
            ASSERT_LT(n, 100);
            const int32_t live = faults.live();
            const std::vector<OpenHandle> handles = OpenHandleSet();
            std::vector<char> buffer;
            faults.arm(n, persistent);
            host::Instance created = plugin.Create("VLM.Hostlink", 64, &buffer);
            const int32_t refused = faults.disarm();
            const std::string where = "allocation " + std::to_string(n) + (persistent ? " on" : "");
            if (refused != 0) {
                EXPECT_EQ(created.created, 0) << where;
                EXPECT_EQ(created.record, nullptr) << where;
                EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(65, 'X')) << where;
                EXPECT_EQ(faults.live(), live) << where;
            } else {
                EXPECT_EQ(created.created, 1) << where;
                EXPECT_EQ(faults.live(), live + 1) << where;
                EXPECT_EQ(created.Destroy(), 1) << where;
                EXPECT_EQ(faults.live(), live) << where;
            }
            const std::vector<OpenHandle> opened = OpenedSince(handles, OpenHandleSet());
            EXPECT_TRUE(opened.empty()) << where << ": handles opened: " << Describe(opened);
            if (HasFailure() || refused == 0) break;
        }
    }
    EXPECT_EQ(Call("getCurrentProcessId").status, 1);
}

