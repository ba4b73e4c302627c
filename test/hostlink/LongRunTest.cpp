// Thousands of calls of each method leave the process's handle count and
// memory where they were after a warm-up.
#include <functional>

#include "HostlinkTestSupport.h"

using namespace hostlink_test;
using testing_support::DirectoryExists;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

class LongRun : public HostlinkTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(HandleCountMoves()) << "the handle walk does not count handles here";
        HostlinkTest::SetUp();
    }
    // Runs call count times after a warm-up of 100 and compares.
    void ExpectFlat(const char* what, int count, const std::function<void()>& call) {
        for (int i = 0; i < 100; ++i) call();
        ResourceUse before = MeasureResources();
        for (int i = 0; i < count; ++i) call();
        ResourceUse after = MeasureResources();
        EXPECT_LE(after.handles, before.handles + 2)
            << what << ": opened " << ::testing::PrintToString(OwnNewHandles(before.open, after.open, {}, 20));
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
    // Every call must still give its answer: a method that stopped working
    // would leak nothing either.
    int wrong = 0;
    ExpectFlat("checkFolderExists", 3000, [&] {
        wrong += Call("checkFolderExists", folder).json() != "{\"returnValue\":true}";
    });
    ExpectFlat("isPathDirectory", 3000, [&] {
        wrong += Int32At(Call("isPathDirectory", folder), "returnValue") != FILE_ATTRIBUTE_DIRECTORY;
    });
    ExpectFlat("listFolder", 3000, [&] {
        host::CallResult call = Call("listFolder", folder);
        const host::Dictionary* files = call.result->GetList("fileList");
        const host::Dictionary* folders = call.result->GetList("directoryList");
        wrong += !files || files->size() != 3 || !folders || folders->ItemTexts() != std::vector<std::string>{"sub"};
    });
    ExpectFlat("listFolder missing", 3000, [&] {
        wrong += Call("listFolder", folder + "\\missing").json() != "{\"returnValue\":0}";
    });
    EXPECT_EQ(wrong, 0) << "calls that gave a wrong answer";
}

TEST_F(LongRun, RenameBackAndForth) {
    ASSERT_TRUE(CreateDirectoryW((dir / L"a").c_str(), nullptr));
    const std::wstring wa = dir / L"a", wb = dir / L"b";
    const std::string a = Ansi(wa), b = Ansi(wb);
    // A move gives false, a refusal true (-1 stored as a boolean).
    int failed = 0, accepted = 0;
    ExpectFlat("renameFolder", 3000, [&] {
        failed += Call("renameFolder", a + "&" + b).json() != "{\"returnValue\":false}" || !DirectoryExists(wb);
        failed += Call("renameFolder", b + "&" + a).json() != "{\"returnValue\":false}" || !DirectoryExists(wa);
    });
    ExpectFlat("renameFolder refused", 3000, [&] {
        accepted += Call("renameFolder", a).json() != "{\"returnValue\":true}";
    });
    EXPECT_EQ(failed, 0) << "renames that did not move";
    EXPECT_EQ(accepted, 0) << "one-part values that were not refused";
    EXPECT_TRUE(DirectoryExists(wa));
    EXPECT_FALSE(DirectoryExists(wb));
}

TEST_F(LongRun, Deletion) {
    const std::string missing = Utf8(dir / L"missing");
    ExpectFlat("deleteFolder refused", 3000, [&] { Call("deleteFolder", missing + "%"); });
    // Each of these runs the command interpreter: fewer of them.
    ExpectFlat("deleteFolder", 150, [&] { Call("deleteFolder", missing); });
}
