// Each shipped binary's version resource, read back the way Windows'
// Properties page reads it: GetFileVersionInfoW and VerQueryValueW.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "ToolVersion.h"

namespace {

using testing_support::BinPath;
using testing_support::Widen;

// A file's version block and its fixed part. The block has to stay with the struct, because
// VerQueryValueW returns pointers into it and Text queries it anew on each call.
struct VersionResource {
    bool found = false;
    VS_FIXEDFILEINFO fixed = {};
    std::vector<BYTE> block;

    std::wstring Text(const wchar_t* name) {
        // Strings are looked up under this one language and code page key, so a resource that
        // keeps them under another reads as missing.
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        // A missing string gets a visible mark, so a failed comparison tells it from a wrong one.
        // The test for zero also keeps length - 1 from wrapping around.
        if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || !value || length == 0) return L"<none>";
        // length counts the characters, the terminating zero among them.
        return std::wstring(static_cast<const wchar_t*>(value), length - 1);
    }
};

// Any step that fails returns early with found still false, so fixed and block mean something only
// once found is true.
VersionResource ReadVersion(const std::wstring& path) {
    VersionResource resource;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return resource;
    resource.block.resize(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, resource.block.data())) return resource;
    void* fixed = nullptr;
    UINT length = 0;
    // The root query yields the fixed part; a shorter answer must not be copied as a whole
    // structure.
    if (!VerQueryValueW(resource.block.data(), L"\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
        return resource;
    }
    resource.fixed = *static_cast<const VS_FIXEDFILEINFO*>(fixed);
    resource.found = resource.fixed.dwSignature == VS_FFI_SIGNATURE;
    return resource;
}

// "1.5" -> "1.5.0.0": the resource's four-part form of a version text.
std::wstring FourParts(const std::string& text) {
    std::wstring result = Widen(text);
    size_t parts = 1;
    // There is one part more than there are dots: "1.5" counts as two, so the next loop adds ".0"
    // twice. A text with four parts stays as it is.
    for (wchar_t c : result) parts += c == L'.' ? 1 : 0;
    for (; parts < 4; ++parts) result += L".0";
    return result;
}

std::wstring FixedText(DWORD high, DWORD low) {
    return std::to_wstring(HIWORD(high)) + L"." + std::to_wstring(LOWORD(high)) + L"." +
           std::to_wstring(HIWORD(low)) + L"." + std::to_wstring(LOWORD(low));
}

struct Expected {
    const wchar_t* file;
    std::wstring version;
    const wchar_t* description;
    const wchar_t* product;
    DWORD fileType;
};

TEST(VersionInfo, EveryShippedBinaryTellsWhatItIs) {
    // Used without FourParts, so the build must define this text with all four parts already.
    const std::wstring project = Widen(GATEWRIGHT_VERSION_TEXT);
    const std::vector<Expected> expected = {
        {L"Rigsight.exe", FourParts(ToolVersion), L"Rigsight: support diagnostics", L"Rigsight", VFT_APP},
        {L"Respawner.exe", L"1.0.0.2", L"Respawner", L"Respawner", VFT_APP},
        {L"Hostlink.dll", project, L"Hostlink: native methods for the launcher's interop host", L"Gatewright tools",
         VFT_DLL},
        {L"HostlinkHost.exe", project, L"HostlinkHost: console stand-in host for Hostlink.dll", L"Gatewright tools",
         VFT_APP},
    };
    // Compares with a literal, so this line has to change whenever ToolVersion does.
    EXPECT_EQ(L"1.5.0.0", expected[0].version) << "Rigsight's version follows ToolVersion \"1.5\"";
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.file);
        VersionResource resource = ReadVersion(BinPath(e.file));
        // ASSERT ends the whole test, so binaries listed after one without a resource are not
        // looked at.
        ASSERT_TRUE(resource.found) << "no version resource";
        EXPECT_EQ(e.version, FixedText(resource.fixed.dwFileVersionMS, resource.fixed.dwFileVersionLS));
        EXPECT_EQ(e.version, FixedText(resource.fixed.dwProductVersionMS, resource.fixed.dwProductVersionLS));
        EXPECT_EQ(e.fileType, resource.fixed.dwFileType);
        EXPECT_EQ(e.version, resource.Text(L"FileVersion"));
        EXPECT_EQ(e.version, resource.Text(L"ProductVersion"));
        EXPECT_EQ(e.description, resource.Text(L"FileDescription"));
        EXPECT_EQ(e.product, resource.Text(L"ProductName"));
        EXPECT_EQ(e.file, resource.Text(L"OriginalFilename"));
    }
}

}  // namespace
