#include "FileHash.h"

#include <windows.h>
#include <wincrypt.h>

#include <new>
#include <string>

#include "Handles.h"
#include "HexDigest.h"
#include "TextConversion.h"

namespace hostlink {

namespace {

// The path's room in UTF-16 characters, terminator included.
const size_t kPathRoom = 1024;
const DWORD kBlockSize = 1024;
const DWORD kDigestSize = 32;

class CryptContext {
public:
    ~CryptContext() {
        if (provider_) CryptReleaseContext(provider_, 0);
    }
    // The user's default key container of the AES provider; a profile that
    // has none yet gets it created.
    bool Acquire() {
        static const wchar_t kProvider[] = L"Microsoft Enhanced RSA and AES Cryptographic Provider";
        if (CryptAcquireContextW(&provider_, nullptr, kProvider, PROV_RSA_AES, CRYPT_SILENT)) return true;
        provider_ = 0;
        if (GetLastError() != static_cast<DWORD>(NTE_BAD_KEYSET)) return false;
        if (CryptAcquireContextW(&provider_, nullptr, kProvider, PROV_RSA_AES, CRYPT_SILENT | CRYPT_NEWKEYSET)) {
            return true;
        }
        provider_ = 0;
        return false;
    }
    HCRYPTPROV get() const { return provider_; }

private:
    HCRYPTPROV provider_ = 0;
};

class CryptHash {
public:
    ~CryptHash() {
        if (hash_) CryptDestroyHash(hash_);
    }
    bool Create(HCRYPTPROV provider) {
        if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash_)) return true;
        hash_ = 0;
        return false;
    }
    HCRYPTHASH get() const { return hash_; }

private:
    HCRYPTHASH hash_ = 0;
};

}  // namespace

bool HashFile(const char* utf8Path, char (&hashText)[kHashTextSize]) {
    std::wstring path;
    try {
        if (!Utf8ToWide(utf8Path, &path) || path.size() + 1 > kPathRoom) return false;
    } catch (const std::bad_alloc&) {
        return false;  // no room for the path: the file cannot be opened
    }
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return false;
    // Declared after the file, so the hash goes first, then the context,
    // then the file.
    CryptContext context;
    if (!context.Acquire()) return false;
    CryptHash hash;
    if (!hash.Create(context.get())) return false;

    BYTE block[kBlockSize];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), block, kBlockSize, &read, nullptr)) return false;
        if (read == 0) break;
        if (!CryptHashData(hash.get(), block, read, 0)) return false;
    }
    BYTE digest[kDigestSize];
    DWORD digestSize = kDigestSize;
    if (!CryptGetHashParam(hash.get(), HP_HASHVAL, digest, &digestSize, 0) || digestSize != kDigestSize) {
        return false;
    }
    return FormatHex(digest, kDigestSize, hashText, kHashTextSize);
}

}  // namespace hostlink
