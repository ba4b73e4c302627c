// HostlinkBench.exe FOLDER COMPUTER_FOLDER SHA256: times Hostlink's heavy
// methods through the real DLL and the stand-in host against bare system
// loops over the same data, in the same run. FOLDER holds (made by
// bench/hostlink.sh): hash.bin, whose digest sha256sum gave as SHA256,
// host.developer.log (the program and Hostlink.dll are copied there too, so
// the log lies beside the executable) and many\ with the entries to list.
// COMPUTER_FOLDER is where transferLog's folders appear on the log share.
// Prints "key=value" lines for the script and the ratios, or, when some
// work did not happen as it should, the reason and exit code 1.

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "PluginHost.h"

namespace {

double Seconds(const std::function<void()>& work) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Best of several runs: the least disturbed one.
double Best(int runs, const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        double s = Seconds(work);
        if (s < best) best = s;
    }
    return best;
}

std::string Utf8(const std::wstring& text) {
    int count = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(count > 0 ? count : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], count, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// SHA-256 of a file with CryptoAPI in blocks of blockSize bytes, as
// uppercase hex in *hex.
bool BareHash(const std::wstring& path, DWORD blockSize, std::string* hex) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    bool ok = CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
              CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash);
    std::vector<BYTE> block(blockSize);
    DWORD read = 0;
    while (ok && ReadFile(file, block.data(), blockSize, &read, nullptr) && read > 0) {
        ok = CryptHashData(hash, block.data(), read, 0) != 0;
    }
    BYTE digest[32];
    DWORD size = sizeof digest;
    ok = ok && CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0) && size == sizeof digest;
    hex->clear();
    for (DWORD i = 0; ok && i < size; ++i) {
        static const char kDigits[] = "0123456789ABCDEF";
        hex->push_back(kDigits[digest[i] >> 4]);
        hex->push_back(kDigits[digest[i] & 0x0F]);
    }
    if (hash) CryptDestroyHash(hash);
    if (provider) CryptReleaseContext(provider, 0);
    CloseHandle(file);
    return ok;
}

size_t BareList(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return 0;
    size_t count = 0;
    do {
        ++count;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return count;
}

void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = path + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

std::vector<std::wstring> Subfolders(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L".." && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            names.push_back(name);
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}


std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Whole file contents, or false when it cannot be read.
bool ReadAll(const std::wstring& path, std::string* bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) != 0 && size.QuadPart < (1LL << 30);
    if (ok) bytes->assign(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (ok && done < bytes->size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1u << 20));
        DWORD read = 0;
        ok = ReadFile(file, &(*bytes)[done], chunk, &read, nullptr) != 0 && read > 0;
        done += read;
    }
    CloseHandle(file);
    return ok;
}

int Fail(const char* what) {
    (void)fprintf(stderr, "HostlinkBench: %s; no ratio printed\n", what);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        (void)fprintf(stderr, "usage: HostlinkBench.exe FOLDER LOGSHARE_COMPUTER_FOLDER SHA256\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const std::wstring computerFolder = argv[2];  // where transferLog's folders appear
    std::wstring expectedWide = argv[3];
    const std::string expectedDigest = Upper(std::string(expectedWide.begin(), expectedWide.end()));
    if (expectedDigest.size() != 64) return Fail("the expected digest is not 64 hex digits");
    // The share root is the bench's to provide (a fresh prefix has none):
    // without it transferLog can make no folder and copies nothing.
    const std::wstring shareRoot = computerFolder.substr(0, computerFolder.rfind(L'\\'));
    const bool madeRoot = CreateDirectoryW(shareRoot.c_str(), nullptr) != 0;
    struct RootRemoval {
        const std::wstring& root;
        bool made;
        ~RootRemoval() {
            if (made) RemoveTree(root);
        }
    } rootRemoval{shareRoot, madeRoot};
    if (!madeRoot && GetLastError() != ERROR_ALREADY_EXISTS) {
        return Fail(("the log share root " + Utf8(shareRoot) + " cannot be made").c_str());
    }
    host::PluginHost plugin;
    if (!plugin.Load(folder + L"\\Hostlink.dll")) {
        (void)fprintf(stderr, "cannot load Hostlink.dll: %s\n", plugin.error().c_str());
        return 1;
    }
    plugin.BindStandardServices();
    host::Instance instance = plugin.Create();
    if (!instance.valid()) return Fail("no instance of VLM.Hostlink");

    // Hashing: the method (1 KiB reads) against bare CryptoAPI loops over
    // 1 KiB and 64 KiB blocks. Every round's digest must be sha256sum's.
    const std::wstring hashFile = folder + L"\\hash.bin";
    const std::string hashValue = Utf8(hashFile);
    std::string digest;
    BareHash(hashFile, 65536, &digest);  // warms the file cache and the provider
    std::string hashProblem;
    auto checkDigest = [&](const char* who, bool ok, const std::string& got) {
        if (hashProblem.empty() && (!ok || Upper(got) != expectedDigest)) {
            hashProblem = std::string(who) + " gave " + (ok ? "\"" + got + "\"" : "no digest") +
                          ", sha256sum gave " + expectedDigest;
        }
    };
    // Interleaved rounds, best of each, so that a slow moment of the
    // machine does not fall on one side only.
    double methodHash = 1e30, bareHash64 = 1e30, bareHash1 = 1e30;
    for (int round = 0; round < 3; ++round) {
        host::CallResult call;
        methodHash = std::min(methodHash, Seconds([&] { call = plugin.Call(instance, "getFileSHA256Hash", hashValue); }));
        std::string text;
        int64_t success = 0;
        bool ok = call.status == 1 && call.result->GetText("hash", &text) &&
                  call.result->GetInteger("bSuccess", host::ValueType::Boolean, &success) && success == 1;
        checkDigest("getFileSHA256Hash", ok, text);
        bool bare = false;
        bareHash64 = std::min(bareHash64, Seconds([&] { bare = BareHash(hashFile, 65536, &digest); }));
        checkDigest("the bare 64 KiB loop", bare, digest);
        bareHash1 = std::min(bareHash1, Seconds([&] { bare = BareHash(hashFile, 1024, &digest); }));
        checkDigest("the bare 1 KiB loop", bare, digest);
    }
    if (!hashProblem.empty()) return Fail(hashProblem.c_str());

    // Log transfer against the same work done bare: a new folder on the share
    // and CopyFileW of the same 64 MiB log into it. Each round's copies must
    // arrive whole and byte-identical.
    const std::wstring log = folder + L"\\host.developer.log";
    std::string logBytes;
    if (!ReadAll(log, &logBytes) || logBytes.size() != (64u << 20)) return Fail("the 64 MiB log cannot be read");
    const std::wstring copyFolder = computerFolder + L"\\bench-copyfile";
    const std::vector<std::wstring> before = Subfolders(computerFolder);
    std::string transferProblem;
    auto checkArrived = [&](const char* who, const std::wstring& path) {
        std::string bytes;
        if (!transferProblem.empty()) return;
        if (!ReadAll(path, &bytes)) {
            transferProblem = std::string(who) + ": " + Utf8(path) + " did not arrive";
        } else if (bytes.size() != logBytes.size()) {
            transferProblem = std::string(who) + ": " + Utf8(path) + " holds " + std::to_string(bytes.size()) +
                              " bytes, not the 67108864 bytes of the log";
        } else if (bytes != logBytes) {
            transferProblem = std::string(who) + ": " + Utf8(path) + " differs from the log in its bytes";
        }
    };
    // Checks and removes the folders that transferLog made: exactly one.
    auto takeNewTransfer = [&] {
        std::vector<std::wstring> made;
        for (const std::wstring& name : Subfolders(computerFolder)) {
            bool old = name == L"bench-copyfile";
            for (const std::wstring& b : before) old = old || b == name;
            if (!old) made.push_back(name);
        }
        if (made.size() != 1 && transferProblem.empty()) {
            transferProblem = "transferLog made " + std::to_string(made.size()) + " transfer folders in " +
                              Utf8(computerFolder) + ", not one";
        }
        for (const std::wstring& name : made) {
            checkArrived("transferLog", computerFolder + L"\\" + name + L"\\host.developer.log");
            RemoveTree(computerFolder + L"\\" + name);
        }
    };
    double transfer = 1e30, copyFile = 1e30;
    for (int round = 0; round < 5 && transferProblem.empty(); ++round) {
        // Each round starts without the targets of the last one, so neither
        // side pays for emptying an existing 64 MiB file inside its timing.
        transfer = std::min(transfer, Seconds([&] { plugin.Call(instance, "transferLog"); }));
        takeNewTransfer();
        bool copied = false;
        copyFile = std::min(copyFile, Seconds([&] {
            copied = (CreateDirectoryW(copyFolder.c_str(), nullptr) != 0) &&
                     CopyFileW(log.c_str(), (copyFolder + L"\\host.developer.log").c_str(), FALSE) != 0;
        }));
        if (!copied && transferProblem.empty()) {
            transferProblem = "CreateDirectoryW and CopyFileW into " + Utf8(copyFolder) + " failed, error " +
                              std::to_string(GetLastError());
        }
        checkArrived("CopyFileW", copyFolder + L"\\host.developer.log");
        RemoveTree(copyFolder);
    }
    if (!transferProblem.empty()) return Fail(transferProblem.c_str());

    // Listing 20,000 entries against a bare enumeration: every round must
    // list them all.
    const std::wstring many = folder + L"\\many";
    const std::string manyValue = Utf8(many);
    size_t listed = 20000, bareListed = 20002;
    BareList(many);
    const double methodList = Best(5, [&] {
        host::CallResult call = plugin.Call(instance, "listFolder", manyValue);
        const host::Dictionary* files = call.result->GetList("fileList");
        listed = std::min(listed, files ? files->size() : 0);
    });
    const double bareList = Best(5, [&] { bareListed = std::min(bareListed, BareList(many)); });
    if (listed != 20000) return Fail(("listFolder listed " + std::to_string(listed) + " entries, not 20000").c_str());
    if (bareListed != 20002) {
        return Fail(("the bare loop found " + std::to_string(bareListed) + " entries, not 20000 with . and ..").c_str());
    }

    const double mib = 256.0;
    printf("hash_digest=%s (equal to sha256sum's in every round)\n", expectedDigest.c_str());
    printf("hash_method_seconds=%.4f\n", methodHash);
    printf("hash_bare64k_seconds=%.4f\n", bareHash64);
    printf("hash_bare1k_seconds=%.4f\n", bareHash1);
    printf("transfer_seconds=%.4f\n", transfer);
    printf("copyfile_seconds=%.4f\n", copyFile);
    printf("transferred_bytes=%zu (byte-identical in every round, both sides)\n", logBytes.size());
    printf("list_method_seconds=%.4f\n", methodList);
    printf("list_bare_seconds=%.4f\n", bareList);
    printf("listed_entries=%zu (bare loop: %zu with . and ..)\n", listed, bareListed);
    printf("getFileSHA256Hash: %.0f MiB/s; bare CryptoAPI 1 KiB: %.0f MiB/s, 64 KiB: %.0f MiB/s\n", mib / methodHash,
           mib / bareHash1, mib / bareHash64);
    printf("ratio getFileSHA256Hash / bare 1 KiB loop throughput: %.2f (goal >= 0.95)\n", bareHash1 / methodHash);
    printf("ratio getFileSHA256Hash / bare 64 KiB loop throughput: %.2f (information)\n", bareHash64 / methodHash);
    printf("ratio transferLog / CreateDirectoryW + CopyFileW time (64 MiB): %.2f (goal <= 1.5)\n", transfer / copyFile);
    printf("ratio listFolder / bare FindFirstFileW loop time (20000 entries): %.2f (goal <= 1.5)\n",
           methodList / bareList);
    return 0;
}
