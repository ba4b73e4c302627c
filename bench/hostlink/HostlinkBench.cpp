// HostlinkBench.exe FOLDER: times Hostlink's heavy methods through the real
// DLL and the stand-in host against bare system loops over the same data,
// in the same run. FOLDER holds (made by bench/hostlink.sh): hash.bin,
// host.developer.log (the program and Hostlink.dll are copied there too,
// so the log lies beside the executable) and many\ with the entries to list.
// Prints "key=value" lines for the script and the ratios.

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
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

// SHA-256 of a file with CryptoAPI in blocks of blockSize bytes.
bool BareHash(const std::wstring& path, DWORD blockSize) {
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
    ok = ok && CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0);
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: HostlinkBench.exe FOLDER LOGSHARE_COMPUTER_FOLDER\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const std::wstring computerFolder = argv[2];  // where transferLog's folders appear
    host::PluginHost plugin;
    if (!plugin.Load(folder + L"\\Hostlink.dll")) {
        fprintf(stderr, "cannot load Hostlink.dll: %s\n", plugin.error().c_str());
        return 1;
    }
    plugin.BindStandardServices();
    host::Instance instance = plugin.Create();
    if (!instance.valid()) return 1;

    // Hashing: the method (1 KiB blocks) against a bare 64 KiB loop.
    const std::wstring hashFile = folder + L"\\hash.bin";
    const std::string hashValue = Utf8(hashFile);
    bool hashed = true;
    BareHash(hashFile, 65536);  // warms the file cache and the provider
    // Interleaved rounds, best of each, so that a slow moment of the
    // machine does not fall on one side only.
    double methodHash = 1e30, bareHash64 = 1e30, bareHash1 = 1e30;
    for (int round = 0; round < 3; ++round) {
        methodHash = std::min(methodHash, Seconds([&] {
            host::CallResult call = plugin.Call(instance, "getFileSHA256Hash", hashValue);
            hashed = hashed && call.result->Has("hash");
        }));
        bareHash64 = std::min(bareHash64, Seconds([&] { hashed = BareHash(hashFile, 65536) && hashed; }));
        bareHash1 = std::min(bareHash1, Seconds([&] { hashed = BareHash(hashFile, 1024) && hashed; }));
    }
    if (!hashed) fprintf(stderr, "a hash failed\n");

    // Log transfer against CopyFileW of the same 64 MiB log.
    const std::wstring log = folder + L"\\host.developer.log";
    const std::wstring copy = folder + L"\\copy.log";
    // Each round starts without the targets of the last one, so neither side
    // pays for emptying an existing 64 MiB file inside its timing.
    const std::vector<std::wstring> before = Subfolders(computerFolder);
    unsigned long long transferred = 0;
    auto removeNewTransfers = [&](bool measure) {
        for (const std::wstring& name : Subfolders(computerFolder)) {
            bool old = false;
            for (const std::wstring& b : before) old = old || b == name;
            if (old) continue;
            WIN32_FILE_ATTRIBUTE_DATA data;
            if (measure && GetFileAttributesExW((computerFolder + L"\\" + name + L"\\host.developer.log").c_str(),
                                                GetFileExInfoStandard, &data)) {
                transferred = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            }
            RemoveTree(computerFolder + L"\\" + name);
        }
    };
    double transfer = 1e30, copyFile = 1e30;
    for (int round = 0; round < 5; ++round) {
        removeNewTransfers(round > 0);
        transfer = std::min(transfer, Seconds([&] { plugin.Call(instance, "transferLog"); }));
        DeleteFileW(copy.c_str());
        copyFile = std::min(copyFile, Seconds([&] { CopyFileW(log.c_str(), copy.c_str(), FALSE); }));
    }
    removeNewTransfers(true);
    DeleteFileW(copy.c_str());

    // Listing 20,000 entries against a bare enumeration.
    const std::wstring many = folder + L"\\many";
    const std::string manyValue = Utf8(many);
    size_t listed = 0;
    BareList(many);
    const double methodList = Best(5, [&] {
        host::CallResult call = plugin.Call(instance, "listFolder", manyValue);
        const host::Dictionary* files = call.result->GetList("fileList");
        listed = files ? files->size() : 0;
    });
    size_t bareListed = 0;
    const double bareList = Best(5, [&] { bareListed = BareList(many); });

    const double mib = 256.0;
    printf("hash_method_seconds=%.4f\n", methodHash);
    printf("hash_bare64k_seconds=%.4f\n", bareHash64);
    printf("hash_bare1k_seconds=%.4f\n", bareHash1);
    printf("transfer_seconds=%.4f\n", transfer);
    printf("copyfile_seconds=%.4f\n", copyFile);
    printf("transferred_bytes=%llu\n", transferred);
    printf("list_method_seconds=%.4f\n", methodList);
    printf("list_bare_seconds=%.4f\n", bareList);
    printf("listed_entries=%u (bare loop: %u with . and ..)\n", static_cast<unsigned>(listed),
           static_cast<unsigned>(bareListed));
    printf("getFileSHA256Hash: %.0f MiB/s; bare CryptoAPI 64 KiB: %.0f MiB/s, 1 KiB: %.0f MiB/s\n", mib / methodHash,
           mib / bareHash64, mib / bareHash1);
    printf("ratio getFileSHA256Hash / bare 64 KiB loop throughput: %.2f (goal >= 0.9)\n", bareHash64 / methodHash);
    printf("ratio transferLog / CopyFileW time (64 MiB): %.2f (goal <= 1.5)\n", transfer / copyFile);
    printf("ratio listFolder / bare FindFirstFileW loop time (20000 entries): %.2f (goal <= 1.5)\n",
           methodList / bareList);
    return 0;
}
