// The UAC and browser helper object tests against registry values of the
// test's own (RESOURCE_LOCK system_registry: the values are the prefix's).
#include <gtest/gtest.h>

#include <vector>

#include "DiagnosticTests.h"
#include "Is64BitWindows.h"
#include "RigDiagSupport.h"

using namespace testing_support;
using namespace rigdiag_testing;

namespace {

const wchar_t kPolicies[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// Sets (or removes) EnableLUA in this program's registry view and puts the
// earlier value back when the object goes.
class EnableLuaValue {
public:
    EnableLuaValue() {
        // Opens the key, or creates it when it is missing, with just the rights to read and write
        // values.
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPolicies, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                        &key_, nullptr);
        DWORD size = 0;
        // With no data buffer the query yields only type and size; the second query then fills a
        // buffer of that size. If the value is absent, had_ stays false and the destructor deletes
        // whatever a test has set.
        had_ = RegQueryValueExW(key_, L"EnableLUA", nullptr, &type_, nullptr, &size) == ERROR_SUCCESS;
        if (had_) {
            saved_.resize(size);
            RegQueryValueExW(key_, L"EnableLUA", nullptr, &type_, saved_.data(), &size);
        }
    }
    ~EnableLuaValue() {
        if (had_) {
            RegSetValueExW(key_, L"EnableLUA", 0, type_, saved_.data(), static_cast<DWORD>(saved_.size()));
        } else {
            RegDeleteValueW(key_, L"EnableLUA");
        }
        RegCloseKey(key_);
    }
    // Takes type and raw bytes separately, so that a case can store something other than a
    // four-byte REG_DWORD.
    void Set(DWORD type, const std::vector<BYTE>& data) {
        ASSERT_EQ(RegSetValueExW(key_, L"EnableLUA", 0, type, data.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
    void Remove() { RegDeleteValueW(key_, L"EnableLUA"); }

private:
    HKEY key_ = nullptr;
    bool had_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> saved_;
};

// The blank before the line end is part of the expected text, as the whole report is compared.
std::string UacReport(const std::string& state) {
    return Header(kDashes14, "UAC RESULTS") + "UAC is " + state + " \r\n";
}

}  // namespace

// Data bytes are little-endian, so {2, 0, 0, 0} is the number 2: a nonzero value other than 1 must
// also read as ENABLED. The REG_QWORD holds 1 but is eight bytes long, and is expected to give the
// same text as an absent value.
TEST(UacTest, StateTextForEachValue) {
    // Lives outside the loop, so the earlier value is put back once, after the last case or an
    // early exit.
    EnableLuaValue value;
    struct {
        const char* what;
        bool present;
        DWORD type;
        std::vector<BYTE> data;
        const char* state;
    } cases[] = {
        {"absent", false, 0, {}, "DISABLED, Value could not be retreived"},
        {"zero", true, REG_DWORD, {0, 0, 0, 0}, "DIABLED, Registry value is 0"},
        {"two", true, REG_DWORD, {2, 0, 0, 0}, "ENABLED"},
        {"eight bytes", true, REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, "DISABLED, Value could not be retreived"},
    };
    for (const auto& c : cases) {
        if (c.present) {
            value.Set(c.type, c.data);
        } else {
            value.Remove();
        }
        // A new directory for each case keeps one report.txt out of the next comparison. cwd is
        // declared after work and so is destroyed first, leaving the directory before its owner
        // goes.
        ScratchDir work;
        CurrentDirectory cwd(work.path());
        EXPECT_TRUE(RunTest<UacTest>("")) << c.what;
        EXPECT_EQ(ReadLocal(), UacReport(c.state)) << c.what;
    }
}

namespace {

const wchar_t kBhoKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Browser Helper Objects";
const char kBhoGuid[] = "{0D1F2E3C-4B5A-6978-8796-A5B4C3D2E1F0}";

std::string BhoHeader(bool is64) {
    return Header(kDashes14, std::string(is64 ? "64BIT" : "32BIT") +
                                 " User Toolbar List (Browser Helper Objects) Many entries could mean Malware!");
}

// Looks in the 32-bit view, the same one the listing test below creates and deletes its key in.
bool KeyExists(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

}  // namespace

// This Windows has no browser helper objects: the first listing fails, and on
// 64-bit Windows the 32-bit listing is then not run.
TEST(BholistTest, MissingKeyFailsWithTheFirstListing) {
    ASSERT_FALSE(KeyExists(kBhoKey)) << "the prefix has browser helper objects";
    ScratchDir work;
    CurrentDirectory cwd(work.path());
    EXPECT_FALSE(RunTest<BholistTest>(""));
    std::string report = ReadLocal();
    // Compares only the start of the report: the 64BIT header on 64-bit Windows, otherwise the
    // 32BIT one. What follows the header is left open.
    EXPECT_EQ(report.substr(0, BhoHeader(Is64BitWindows()).size()), BhoHeader(Is64BitWindows()));
    if (Is64BitWindows()) {
        EXPECT_EQ(report.find(BhoHeader(false)), std::string::npos) << report;
    }
}

TEST(BholistTest, ListsBothViewsOn64BitWindows) {
    // This test deletes the key at its end, so it must not start when the key is already there.
    ASSERT_FALSE(KeyExists(kBhoKey)) << "the prefix has browser helper objects";
    std::wstring entry = std::wstring(kBhoKey) + L"\\" + Widen(kBhoGuid);
    HKEY key = nullptr;
    // RegCreateKeyExW also creates missing parents, so this one call makes both the Browser Helper
    // Objects key and the GUID key under it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, entry.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ScratchDir work;
    bool result;
    std::string report;
    {
        // The inner block puts the earlier directory back as soon as the report is in memory.
        CurrentDirectory cwd(work.path());
        result = RunTest<BholistTest>("");
        report = ReadLocal();
    }
    // Cleanup precedes the checks, because a failing ASSERT returns at once and would leave the
    // keys behind for later tests. The child goes first, as a key with subkeys cannot be deleted.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, entry.c_str(), KEY_WOW64_32KEY, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kBhoKey, KEY_WOW64_32KEY, 0);

    EXPECT_TRUE(result) << report;
    std::string::size_type at32 = report.find(BhoHeader(false));
    // Has to be fatal, as at32 is the start offset of the next search.
    ASSERT_NE(at32, std::string::npos) << report;
    EXPECT_NE(report.find(kBhoGuid, at32), std::string::npos) << report;
    if (Is64BitWindows()) {
        EXPECT_EQ(report.substr(0, BhoHeader(true).size()), BhoHeader(true));
        std::string::size_type guid = report.find(kBhoGuid);
        // The first GUID in the report must stand before the 32BIT header, thus in the 64-bit
        // section; the search from at32 above has already found one in the 32-bit section.
        EXPECT_LT(guid, at32) << report;
    } else {
        EXPECT_EQ(at32, 0u);
        EXPECT_EQ(report.find(BhoHeader(true)), std::string::npos);
    }
}
