// transferLog, run by HostlinkHost.exe from a folder of its own so that the
// logs "beside the executable" are the test's. The log share of the test
// build is a local folder shared by these tests (they hold a lock).
#include <algorithm>

#include "HostlinkTestSupport.h"
#include "LogShareConfig.h"

using namespace hostlink_test;
using testing_support::ChildProcess;
using testing_support::DirectoryExists;
using testing_support::ReadFileBytes;
using testing_support::RemoveTree;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

// Indexed by wDayOfWeek, which counts from 0 for Sunday, so the order must stay. The names are
// fixed English text and do not follow the locale.
const wchar_t* const kWeekdays[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                    L"Thursday", L"Friday", L"Saturday"};

// Builds the folder name that a transfer at time t is expected to use: weekday, day, hour, minute,
// second, and only then month and year. Wednesday 26 July 2023 at 08:41:19 gives
// "Wednesday-26-08-41-19-07-2023".
std::wstring TimeName(const SYSTEMTIME& t) {
    wchar_t text[96];
    (void)swprintf(text, 96, L"%ls-%02d-%02d-%02d-%02d-%02d-%d", kWeekdays[t.wDayOfWeek], t.wDay, t.wHour, t.wMinute,
             t.wSecond, t.wMonth, t.wYear);
    return text;
}

// Turns the time into one count of 100-nanosecond units, so that times can be compared and stepped
// as integers. The conversion reads t as UTC. A local time put through it and back stays the same
// local time, because no zone offset is applied either way.
ULONGLONG Ticks(const SYSTEMTIME& t) {
    FILETIME file;
    SystemTimeToFileTime(&t, &file);
    return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

// The time names of every second from first to last.
std::vector<std::wstring> TimeNamesBetween(const SYSTEMTIME& first, const SYSTEMTIME& last) {
    std::vector<std::wstring> names;
    // Dividing by 10,000,000 drops the fraction of a second at both ends, and both ends are
    // included. From 10.9 s to 11.1 s this gives the names of seconds 10 and 11; stepping from the
    // unrounded start would jump from 10.9 to 11.9 and miss 11.
    for (ULONGLONG at = Ticks(first) / 10000000ULL; at <= Ticks(last) / 10000000ULL; ++at) {
        ULONGLONG ticks = at * 10000000ULL;
        FILETIME file = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        SYSTEMTIME t;
        // This also fills in the weekday, so a range that runs over midnight gets the right day
        // name on each side.
        FileTimeToSystemTime(&file, &t);
        names.push_back(TimeName(t));
    }
    return names;
}

// Makes a repeatable byte pattern, so that a test can call it again with the same arguments for
// the expected bytes. The seed shifts the start: seed 1 gives 13, 20, 27 and so on, modulo 256.
std::string Content(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed) * 13) & 0xFF);
    return bytes;
}

}  // namespace

class LogTransfer : public ::testing::Test {
protected:
    // Puts the program and the plug-in into the scratch folder, since the logs are looked for
    // beside the executable. An ASSERT that fails here ends the setup, and the test body is then
    // not run.
    void SetUp() override {
        wchar_t computer[256] = {};
        // On input this is the room in characters, terminator included; the call replaces it with
        // the length of the name.
        DWORD length = 256;
        ASSERT_TRUE(GetComputerNameW(computer, &length));
        shareRoot = testing_support::Widen(HOSTLINK_TEST_SHARE_ROOT, CP_ACP);
        computerFolder = shareRoot + L"\\" + computer;
        ASSERT_TRUE(MakeFolders(shareRoot));
        // Clears what an earlier run may have left, so that the folder counts in the tests start
        // from nothing. The folder is not made again here: the transfer has to create it below the
        // share root.
        RemoveTree(computerFolder);
        ASSERT_TRUE(testing_support::CopyBinary(L"HostlinkHost.exe", dir.path()));
        ASSERT_TRUE(testing_support::CopyBinary(L"Hostlink.dll", dir.path()));
    }
    void TearDown() override { RemoveTree(computerFolder); }

    // Runs "HostlinkHost.exe transferLog" from the scratch folder; its output.
    std::string Transfer(const std::wstring& extra = L"") {
        // The checks in this function are EXPECTs because an ASSERT can only be used in a function
        // that returns void. After a failed start the later checks therefore still run.
        ChildProcess child;
        const std::wstring exe = dir / L"HostlinkHost.exe";
        const std::wstring out = dir / L"out.txt";
        EXPECT_TRUE(child.Start(exe, L"\"" + exe + L"\" --out \"" + out + L"\" " + extra + L"transferLog",
                                dir.path()));
        // The output file is read only after the process has ended, so its text is complete. The
        // limit of two minutes also has to cover the long repeat run.
        EXPECT_TRUE(child.Wait(120000));
        EXPECT_EQ(child.ExitCode(), 0u);
        return ReadFileBytes(out);
    }
    // The transfer folders on the share, by name.
    std::vector<std::wstring> TransferFolders() { return testing_support::ListFolder(computerFolder); }

    ScratchDir dir;
    // computerFolder is shareRoot plus the name of this computer; each transfer folder lies
    // directly in it.
    std::wstring shareRoot, computerFolder;
};

TEST_F(LogTransfer, CopiesTheMainLogIntoAFolderNamedAfterTheLocalTime) {
    const std::string log = Content(700 * 1024 + 17, 1);  // several copy blocks and a rest
    ASSERT_TRUE(WriteFileBytes(dir / L"host.developer.log", log));
    // Ends in .log but lacks the expected name, so it must be absent from the exact listing below.
    ASSERT_TRUE(WriteFileBytes(dir / L"other.log", "not a developer log"));
    SYSTEMTIME before, after;
    // The child process reads the clock itself, at a moment the test cannot know. The two times
    // enclose that moment, and the name of any second between them is accepted.
    GetLocalTime(&before);
    const std::string output = Transfer();
    GetLocalTime(&after);
    // Only the first line is compared. Without a line break, find gives npos and substr takes the
    // whole output.
    EXPECT_EQ(output.substr(0, output.find('\n')), "{\"returnValue\":true}");

    std::vector<std::wstring> folders = TransferFolders();
    ASSERT_EQ(folders.size(), 1u);
    std::vector<std::wstring> names = TimeNamesBetween(before, after);
    EXPECT_NE(std::find(names.begin(), names.end(), folders[0]), names.end())
        << testing_support::Narrow(folders[0]);
    const std::wstring folder = computerFolder + L"\\" + folders[0];
    EXPECT_EQ(testing_support::ListFolder(folder), std::vector<std::wstring>({L"host.developer.log"}));
    EXPECT_EQ(ReadFileBytes(folder + L"\\host.developer.log"), log);
}

TEST_F(LogTransfer, CopiesTheNumberedLogsThatExistUnderTheirOwnNames) {
    ASSERT_TRUE(WriteFileBytes(dir / L"host.developer.log", "main"));
    ASSERT_TRUE(WriteFileBytes(dir / L"host.developer.0.log", "zero"));
    ASSERT_TRUE(WriteFileBytes(dir / L"host.developer.3.log", Content(5000, 3)));
    // Ten has two digits and the next file has a letter; neither is among the numbered names 0 to
    // 9, so both must stay behind.
    ASSERT_TRUE(WriteFileBytes(dir / L"host.developer.10.log", "ten"));
    ASSERT_TRUE(WriteFileBytes(dir / L"host.developer.x.log", "x"));
    ASSERT_TRUE(WriteFileBytes(dir / L"host.developer.9.log", ""));
    Transfer();
    std::vector<std::wstring> folders = TransferFolders();
    ASSERT_EQ(folders.size(), 1u);
    const std::wstring folder = computerFolder + L"\\" + folders[0];
    // The comparison is exact in content and order: the digits come before the "l" of "log", so
    // the main log is last.
    EXPECT_EQ(testing_support::ListFolder(folder),
              std::vector<std::wstring>({L"host.developer.0.log", L"host.developer.3.log", L"host.developer.9.log",
                                         L"host.developer.log"}));
    EXPECT_EQ(ReadFileBytes(folder + L"\\host.developer.0.log"), "zero");
    EXPECT_EQ(ReadFileBytes(folder + L"\\host.developer.3.log"), Content(5000, 3));
    // The listing above shows that the empty log was carried over; this shows that it is still
    // empty.
    EXPECT_EQ(ReadFileBytes(folder + L"\\host.developer.9.log"), "");
}

TEST_F(LogTransfer, CopiesALogThatTheLauncherHoldsOpenForWriting) {
    ASSERT_TRUE(WriteFileBytes(dir / L"host.developer.log", "being written"));
    // While this handle is open, another open succeeds only if its own share mode permits writing.
    // A copy that shares only reading would get a sharing violation and bring nothing.
    HANDLE writer = CreateFileW((dir / L"host.developer.log").c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    Transfer();
    CloseHandle(writer);
    std::vector<std::wstring> folders = TransferFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(ReadFileBytes(computerFolder + L"\\" + folders[0] + L"\\host.developer.log"), "being written");
}

TEST_F(LogTransfer, ASecondTransferInTheSameSecondReplacesTheFirstOnesFiles) {
    ASSERT_TRUE(WriteFileBytes(dir / L"host.developer.log", "second transfer"));
    // What an earlier transfer of the same second left, prepared for each of
    // the next 120 seconds, so that whenever the host process gets to its
    // transfer, an earlier one's folder is there: a longer file, so that a
    // copy that does not empty the target shows, and a file the second one
    // does not bring.
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME file;
    SystemTimeToFileTime(&now, &file);
    ULONGLONG ticks = (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    SYSTEMTIME last;
    // 120 seconds at 10,000,000 units each. Both ends count, so 121 folders are prepared.
    ticks += 120ULL * 10000000ULL;
    file = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    FileTimeToSystemTime(&file, &last);
    const std::vector<std::wstring> prepared = TimeNamesBetween(now, last);
    // The new log has 15 bytes. Written over these 4096 without emptying the file first, it would
    // be followed by 4081 leftover F's, and the comparison below would fail.
    const std::string earlier(4096, 'F');
    for (const std::wstring& name : prepared) {
        ASSERT_TRUE(MakeFolders(computerFolder + L"\\" + name));
        ASSERT_TRUE(WriteFileBytes(computerFolder + L"\\" + name + L"\\host.developer.log", earlier));
        ASSERT_TRUE(WriteFileBytes(computerFolder + L"\\" + name + L"\\host.developer.0.log", "first only"));
    }
    Transfer();
    // A transfer outside the prepared seconds would add one more folder. Stopping here keeps that
    // case apart from a wrong copy.
    ASSERT_EQ(TransferFolders().size(), prepared.size()) << "the transfer made a folder of its own";
    int used = 0;
    for (const std::wstring& name : prepared) {
        const std::wstring folder = computerFolder + L"\\" + name;
        std::string main = ReadFileBytes(folder + L"\\host.developer.log");
        // A folder still holding the earlier log was not the target, so only the one written into
        // is checked and counted.
        if (main == earlier) continue;
        ++used;
        EXPECT_EQ(main, "second transfer") << testing_support::Narrow(name);
        // The transfer writes over files of the same name but does not clear the folder, so a file
        // it does not bring stays.
        EXPECT_EQ(ReadFileBytes(folder + L"\\host.developer.0.log"), "first only") << testing_support::Narrow(name);
    }
    EXPECT_EQ(used, 1) << "prepared folders that the transfer wrote into";
}

TEST_F(LogTransfer, AnUnreachableShareStillGivesTrueAndCopiesNothing) {
    // A copy of the plug-in built with its share on a drive that does not exist.
    ASSERT_TRUE(DeleteFileW((dir / L"Hostlink.dll").c_str()));
    // The child loads the plug-in from its own folder, so this copy takes the place of the one
    // from SetUp.
    ASSERT_TRUE(CopyFileW((testing_support::BinDir() + L"\\unreachable-share\\Hostlink.dll").c_str(),
                          (dir / L"Hostlink.dll").c_str(), FALSE));
    ASSERT_TRUE(WriteFileBytes(dir / L"host.developer.log", "main"));
    const std::string output = Transfer();
    EXPECT_EQ(output.substr(0, output.find('\n')), "{\"returnValue\":true}");
    // SetUp removed this folder, so its absence shows that nothing went to the usual share
    // instead. The true result alone does not tell whether anything was copied.
    EXPECT_FALSE(DirectoryExists(computerFolder));
}

TEST_F(LogTransfer, ManyTransfersLeaveHandlesAndMemoryFlat) {
    ASSERT_TRUE(WriteFileBytes(dir / L"host.developer.log", Content(3000, 5)));
    ASSERT_TRUE(WriteFileBytes(dir / L"host.developer.2.log", "two"));
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    // The extra text goes directly before the method name, so it must end with a space of its own.
    const std::string output = Transfer(L"--repeat 1500 ");
    GetLocalTime(&after);
    // "after the first call: H handles, P private bytes", then the last.
    unsigned long firstHandles = 0, lastHandles = 0;
    unsigned long long firstBytes = 0, lastBytes = 0;
    size_t first = output.find("after the first call: ");
    size_t last = output.find("after the last call: ");
    ASSERT_NE(first, std::string::npos) << output;
    ASSERT_NE(last, std::string::npos) << output;
    // The counts are small, and a text that does not parse fails the check.
    // NOLINTBEGIN(cert-err34-c)
    ASSERT_EQ(sscanf(output.c_str() + first, "after the first call: %lu handles, %llu", &firstHandles, &firstBytes),
              2);
    ASSERT_EQ(sscanf(output.c_str() + last, "after the last call: %lu handles, %llu", &lastHandles, &lastBytes), 2);
    // NOLINTEND(cert-err34-c)
    EXPECT_LE(lastHandles, firstHandles + 2);
    // One mebibyte over the 1499 calls after the first allows just under 700 bytes a call; a
    // steady leak above that fails.
    EXPECT_LE(lastBytes, firstBytes + 1024ull * 1024);

    // The transfers happened: one folder per second they ran in, each with
    // both logs as they are.
    std::vector<std::wstring> folders = TransferFolders();
    std::vector<std::wstring> seconds = TimeNamesBetween(before, after);
    // Without this, an empty list would skip the loop below and pass without checking a single
    // copy.
    ASSERT_FALSE(folders.empty()) << "no transfer folder";
    for (const std::wstring& name : folders) {
        SCOPED_TRACE(testing_support::Narrow(name));
        EXPECT_NE(std::find(seconds.begin(), seconds.end(), name), seconds.end());
        const std::wstring folder = computerFolder + L"\\" + name;
        // Many of the transfers fall into the same second and write into the same folder again, so
        // this also checks that repeated copying leaves exactly the two logs.
        EXPECT_EQ(testing_support::ListFolder(folder),
                  std::vector<std::wstring>({L"host.developer.2.log", L"host.developer.log"}));
        EXPECT_EQ(ReadFileBytes(folder + L"\\host.developer.log"), Content(3000, 5));
        EXPECT_EQ(ReadFileBytes(folder + L"\\host.developer.2.log"), "two");
    }
}
