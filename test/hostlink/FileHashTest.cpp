// getFileSHA256Hash through CryptoAPI. The expected digests were taken once
// with sha256sum from files made by the same generator as Content below.
// The tests touch the user's key containers, so they hold a lock.
#include "HostlinkTestSupport.h"

#include <wincrypt.h>

#include <algorithm>
#include <cstdio>

using namespace hostlink_test;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

std::string Content(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 8) * 7 + 13) & 0xFF);
    return bytes;
}

const wchar_t kProvider[] = L"Microsoft Enhanced RSA and AES Cryptographic Provider";

// One round of the calls the method makes, without the method: acquire the
// default container, hash the bytes in 1 KiB blocks, read the digest, destroy
// the hash, release the context. False when a call failed.
bool BareCryptoRound(const std::string& bytes) {
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, kProvider, PROV_RSA_AES, CRYPT_SILENT)) return false;
    HCRYPTHASH hash = 0;
    bool ok = CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash) != 0;
    for (size_t at = 0; ok && at < bytes.size(); at += 1024) {
        const DWORD size = static_cast<DWORD>(std::min<size_t>(1024, bytes.size() - at));
        ok = CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data() + at), size, 0) != 0;
    }
    BYTE digest[32];
    DWORD digestSize = sizeof digest;
    ok = ok && CryptGetHashParam(hash, HP_HASHVAL, digest, &digestSize, 0) && digestSize == sizeof digest;
    if (hash) CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
    return ok;
}

}  // namespace

class FileHash : public HostlinkTest {
protected:
    ScratchDir dir;
};

TEST_F(FileHash, DigestsMatchSha256sum) {
    struct Case {
        size_t size;
        const char* digest;
    };
    const Case cases[] = {
        {0, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {1024, "398498D7BC53940C1D1938219552289D0035BA2DBBEE7D62141251054B60E5F3"},
        {1025, "196677F87D62642DA7A48D88823D0A1564797CAE8CAA8A3E8CB3A7A78427AB15"},
        {1048576, "9F1AF822A6425D374279CFB44E201C6DE96FCF200794289C2431034591E29D58"},
    };
    for (const Case& c : cases) {
        const std::wstring path = dir / (L"data" + std::to_wstring(c.size) + L".bin");
        ASSERT_TRUE(WriteFileBytes(path, Content(c.size)));
        host::CallResult call = Call("getFileSHA256Hash", Utf8(path));
        EXPECT_EQ(call.status, 1);
        EXPECT_EQ(call.result->Keys(), std::vector<std::string>({"hash", "bSuccess"})) << c.size;
        EXPECT_EQ(TextAt(call, "hash"), c.digest) << c.size;
        EXPECT_TRUE(BoolAt(call, "bSuccess")) << c.size;
    }
}

TEST_F(FileHash, PathWithCharactersOutsideTheAnsiCodePage) {
    const std::wstring path = dir / L"Pr\u00fcfsumme-\u03a9-\u65e5\u672c.bin";
    ASSERT_TRUE(WriteFileBytes(path, Content(1024)));
    host::CallResult call = Call("getFileSHA256Hash", Utf8(path));
    EXPECT_EQ(TextAt(call, "hash"), "398498D7BC53940C1D1938219552289D0035BA2DBBEE7D62141251054B60E5F3");
}

TEST_F(FileHash, WhatCannotBeReadGivesFalseAndNoHash) {
    ASSERT_TRUE(CreateDirectoryW((dir / L"folder").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(dir / L"locked.bin", "locked"));
    HANDLE locked = CreateFileW((dir / L"locked.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    // 1024 UTF-16 characters: one more than the path's room.
    std::string tooLong = "\\\\?\\" + Utf8(dir.path()) + "\\";
    tooLong += std::string(1024 - tooLong.size(), 'a');
    const std::string cases[] = {Utf8(dir / L"folder"), Utf8(dir / L"missing.bin"), Utf8(dir / L"locked.bin"),
                                 Utf8(dir.path()) + "\\\xff\xfe.bin", std::string(), tooLong};
    for (const std::string& value : cases) {
        host::CallResult call = Call("getFileSHA256Hash", value);
        EXPECT_EQ(call.status, 1);
        EXPECT_EQ(call.json(), "{\"bSuccess\":false}") << value.size() << " " << value.substr(0, 100);
    }
    CloseHandle(locked);
}

TEST_F(FileHash, AProfileWithoutAKeyContainerGetsOne) {
    HCRYPTPROV provider = 0;
    // Deleting the default container; it may be missing already.
    CryptAcquireContextW(&provider, nullptr, kProvider, PROV_RSA_AES, CRYPT_DELETEKEYSET);
    ASSERT_FALSE(CryptAcquireContextW(&provider, nullptr, kProvider, PROV_RSA_AES, CRYPT_SILENT));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEYSET));

    const std::wstring path = dir / L"data.bin";
    ASSERT_TRUE(WriteFileBytes(path, Content(1025)));
    host::CallResult call = Call("getFileSHA256Hash", Utf8(path));
    EXPECT_EQ(TextAt(call, "hash"), "196677F87D62642DA7A48D88823D0A1564797CAE8CAA8A3E8CB3A7A78427AB15");
    ASSERT_TRUE(CryptAcquireContextW(&provider, nullptr, kProvider, PROV_RSA_AES, CRYPT_SILENT));
    CryptReleaseContext(provider, 0);
}

TEST_F(FileHash, ThousandsOfHashesLeaveHandlesAndMemoryFlat) {
    ASSERT_TRUE(HandleCountMoves()) << "the handle walk does not count handles here";
    // Wine's provider leaves its key container's registry key open on every
    // acquire; only handles to that key are the system's, any other counts.
    const std::vector<std::wstring> systemKeys = ProviderKeys(kProvider);
    ASSERT_FALSE(HasFailure());
    EXPECT_LE(systemKeys.size(), 1u);
    const std::string bytes = Content(1025);
    const std::wstring path = dir / L"data.bin";
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    const std::string value = Utf8(path);
    const int kRounds = 3000;
    // What the system itself keeps on the heap over as many bare CryptoAPI
    // rounds: the method may keep no more than that.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(BareCryptoRound(bytes));
    const ResourceUse controlBefore = MeasureResources();
    for (int i = 0; i < kRounds; ++i) ASSERT_TRUE(BareCryptoRound(bytes));
    const ResourceUse controlAfter = MeasureResources();
    const size_t controlGrowth =
        controlAfter.heapBytes > controlBefore.heapBytes ? controlAfter.heapBytes - controlBefore.heapBytes : 0;
    std::printf("heap kept by %d bare CryptoAPI rounds: %lu bytes\n", kRounds, static_cast<unsigned long>(controlGrowth));
    // Every call must still give the file's digest (or, for the missing
    // file, no hash at all): a method that stopped working would leak nothing.
    struct Target {
        std::string value;
        std::string json;
    };
    const Target targets[] = {
        {value, "{\"hash\":\"196677F87D62642DA7A48D88823D0A1564797CAE8CAA8A3E8CB3A7A78427AB15\",\"bSuccess\":true}"},
        {value + "x", "{\"bSuccess\":false}"},
    };
    for (const Target& target : targets) {
        int wrong = 0;
        std::string firstWrong;
        auto hash = [&] {
            host::CallResult call = Call("getFileSHA256Hash", target.value);
            if (call.status != 1 || call.json() != target.json) {
                if (wrong++ == 0) firstWrong = call.json();
            }
        };
        for (int i = 0; i < 100; ++i) hash();
        ResourceUse before = MeasureResources();
        for (int i = 0; i < kRounds; ++i) hash();
        ResourceUse after = MeasureResources();
        std::printf("heap kept by %d calls (%s): %ld bytes\n", kRounds, target.json.c_str(),
                    static_cast<long>(after.heapBytes) - static_cast<long>(before.heapBytes));
        EXPECT_EQ(wrong, 0) << target.value << ": first wrong result " << firstWrong;
        const size_t counted = after.open.size() - SystemKeysOpened(before.open, after.open, systemKeys);
        EXPECT_LE(counted, before.open.size() + 2)
            << target.value << ": opened and not the system's: "
            << ::testing::PrintToString(OwnNewHandles(before.open, after.open, systemKeys, 20));
        EXPECT_LE(after.heapBytes, before.heapBytes + controlGrowth + kRounds * 16)
            << target.value << ": the bare CryptoAPI rounds kept " << controlGrowth << " bytes";
        EXPECT_LE(after.privateBytes, before.privateBytes + 1024 * 1024) << target.value;
    }
}
