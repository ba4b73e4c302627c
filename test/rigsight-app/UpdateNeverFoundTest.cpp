// The update check when the download reports success but the version file
// never appears: Wine's own download service always leaves a file after
// S_OK, so a copy of Rigsight.exe under a name of its own is given a
// stand-in urlmon.dll (NoDownload.cpp) that writes nothing. Wine loads the
// native DLL for that program only, as its AppDefaults key in the registry
// says; the key is removed afterwards.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "IconRead.h"
#include "RigsightSettings.h"
#include "RigsightUi.h"
#include "TestSupport.h"
#include "VersionServer.h"

using namespace testing_support;
using namespace rigsight_ui;

namespace {

constexpr wchar_t kCopyName[] = L"RigsightNeverFound.exe";
constexpr wchar_t kAppDefaults[] = L"Software\\Wine\\AppDefaults\\RigsightNeverFound.exe";

// HKCU\Software\Wine\AppDefaults\<copy>\DllOverrides "urlmon" = "native" for
// as long as the object lives.
class NativeUrlmonOverride {
public:
    NativeUrlmonOverride() {
        HKEY key = nullptr;
        std::wstring path = std::wstring(kAppDefaults) + L"\\DllOverrides";
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            return;
        }
        static const wchar_t kNative[] = L"native";
        set_ = RegSetValueExW(key, L"urlmon", 0, REG_SZ, reinterpret_cast<const BYTE*>(kNative),
                              sizeof(kNative)) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    ~NativeUrlmonOverride() { RegDeleteTreeW(HKEY_CURRENT_USER, kAppDefaults); }
    NativeUrlmonOverride(const NativeUrlmonOverride&) = delete;
    NativeUrlmonOverride& operator=(const NativeUrlmonOverride&) = delete;
    bool set() const { return set_; }

private:
    bool set_ = false;
};

}  // namespace

// Sixteen looks, each followed by two seconds' wait, then the warning box.
TEST(UpdateCheck, VersionFileNeverFoundGivesNotFinishedBox) {
    if (!LoopbackVersionUrl()) GTEST_SKIP() << "the version file is not served on this machine";
    ScratchDir dir;
    const std::wstring exe = dir / kCopyName;
    ASSERT_TRUE(CopyFileW(BinPath(L"Rigsight.exe").c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(BinPath(L"no-download\\urlmon.dll").c_str(), (dir / L"urlmon.dll").c_str(), FALSE));
    NativeUrlmonOverride override;
    ASSERT_TRUE(override.set());

    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), {L"LC_ALL=en_US.UTF-8"}, exe));
    // The download service is imported, so the stand-in is loaded before the
    // dialog shows; without it the check would download for real.
    ASSERT_EQ(ReadFileBytes(dir / L"NoDownload-loaded.txt"), std::to_string(app.pid()))
        << "Rigsight runs with Wine's own urlmon.dll";

    ULONGLONG started = GetTickCount64();
    PostCommand(app.dialog(), kCheckUpdates);
    Box box;
    ASSERT_TRUE(WaitForBox(app.pid(), 120000, &box)) << "no box within 120 s";
    ULONGLONG elapsed = GetTickCount64() - started;
    EXPECT_GE(elapsed, 28000u) << "fewer looks or shorter waits than sixteen of two seconds";
    EXPECT_EQ(ReadFileBytes(dir / L"NoDownload-calls.txt"),
              Narrow(RIGSIGHT_VERSION_URL) + "|" + Narrow(dir / L"version.txt") + "\n");
    EXPECT_EQ(box.text, L"Unable to complete version file download.");
    EXPECT_EQ(box.caption, L"Error!");
    EXPECT_EQ(box.owner, nullptr);
    const DWORD icon = IconOf(app, box.window);
    EXPECT_EQ(icon, static_cast<DWORD>(Icon::Warning)) << "shows " << IconName(icon);
    EXPECT_FALSE(FileExists(dir / L"version.txt"));
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
    EXPECT_TRUE(app.process().running());
}
