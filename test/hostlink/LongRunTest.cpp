// Thousands of calls of each method leave the process's handle count and
// memory where they were after a warm-up.
#include <functional>

#include "HostlinkTestSupport.h"

using namespace hostlink_test;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

class LongRun : public HostlinkTest {
protected:
    // Runs call count times after a warm-up of 100 and compares.
    void ExpectFlat(const char* what, int count, const std::function<void()>& call) {
        for (int i = 0; i < 100; ++i) call();
        ResourceUse before = MeasureResources();
        for (int i = 0; i < count; ++i) call();
        ResourceUse after = MeasureResources();
        EXPECT_LE(after.handles, before.handles + 2) << what;
        // Leaking even 16 bytes a call would exceed this.
        EXPECT_LE(after.heapBytes, before.heapBytes + static_cast<SIZE_T>(count) * 16) << what;
        EXPECT_LE(after.privateBytes, before.privateBytes + 1024 * 1024) << what;
    }
    ScratchDir dir;
};

TEST_F(LongRun, InstancesAndDispatchOfUnknownNames) {
    ExpectFlat("instances", 5000, [&] {
        host::Instance one = plugin.Create();
        ASSERT_TRUE(one.valid());
    });
    ExpectFlat("unknown method", 5000, [&] { Call("noSuchMethod", "x"); });
}

TEST_F(LongRun, FolderTestsAndListing) {
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"\u00e9.txt"}) ASSERT_TRUE(WriteFileBytes(dir / name, "x"));
    ASSERT_TRUE(CreateDirectoryW((dir / L"sub").c_str(), nullptr));
    const std::string folder = Utf8(dir.path());
    ExpectFlat("checkFolderExists", 3000, [&] { Call("checkFolderExists", folder); });
    ExpectFlat("isPathDirectory", 3000, [&] { Call("isPathDirectory", folder); });
    ExpectFlat("listFolder", 3000, [&] { Call("listFolder", folder); });
    ExpectFlat("listFolder missing", 3000, [&] { Call("listFolder", folder + "\\missing"); });
}

TEST_F(LongRun, RenameBackAndForth) {
    ASSERT_TRUE(CreateDirectoryW((dir / L"a").c_str(), nullptr));
    const std::string a = Ansi(dir / L"a"), b = Ansi(dir / L"b");
    ExpectFlat("renameFolder", 3000, [&] {
        Call("renameFolder", a + "&" + b);
        Call("renameFolder", b + "&" + a);
    });
    ExpectFlat("renameFolder refused", 3000, [&] { Call("renameFolder", a); });
}

TEST_F(LongRun, Deletion) {
    const std::string missing = Utf8(dir / L"missing");
    ExpectFlat("deleteFolder refused", 3000, [&] { Call("deleteFolder", missing + "%"); });
    // Each of these runs the command interpreter: fewer of them.
    ExpectFlat("deleteFolder", 150, [&] { Call("deleteFolder", missing); });
}
