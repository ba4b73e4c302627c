#include "redact/Pseudonyms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "input/TextUtil.h"
#include "redact/Sha256.h"

namespace rigsight_reader {

namespace {

const char kHex[] = "0123456789abcdef";
// Attempts at a pseudonym from the keyed hash before the numbered ones.
constexpr unsigned kKeyedAttempts = 64;

void HexInto(const std::uint8_t* bytes, std::size_t count, std::string& out) {
    out.resize(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        out[i * 2] = kHex[bytes[i] >> 4];
        out[i * 2 + 1] = kHex[bytes[i] & 15];
    }
}

std::string Hex(const std::uint8_t* bytes, std::size_t count, bool upper) {
    std::string out;
    HexInto(bytes, count, out);
    if (upper) {
        for (char& c : out) {
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::uint8_t HexValue(char c) { return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); }

std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(HexValue(hex[i]) << 4 | HexValue(hex[i + 1])));
    }
    return out;
}

// Private in the sense of "the player's side or the provider's inside":
// RFC 1918, link-local and the providers' shared range (RFC 6598).
bool PrivateIpv4(const std::vector<std::uint8_t>& a) {
    return a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168) ||
           (a[0] == 169 && a[1] == 254) || (a[0] == 100 && (a[1] & 0xC0) == 64);
}

// Link-local, unique-local and the old site-local ranges.
bool PrivateIpv6(const std::vector<std::uint8_t>& a) {
    return (a[0] == 0xFE && (a[1] & 0x80) == 0x80) || (a[0] & 0xFE) == 0xFC;
}

// An IPv6 address of sixteen bytes in the short form (RFC 5952).
std::string Ipv6Text(const std::array<std::uint16_t, 8>& groups) {
    int bestAt = -1, bestLength = 1;
    for (int i = 0; i < 8;) {
        if (groups[static_cast<std::size_t>(i)] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && groups[static_cast<std::size_t>(j)] == 0) ++j;
        if (j - i > bestLength) {
            bestAt = i;
            bestLength = j - i;
        }
        i = j;
    }
    std::string out;
    for (int i = 0; i < 8; ++i) {
        if (i == bestAt) {
            out += "::";
            i += bestLength - 1;
            continue;
        }
        if (!out.empty() && out.back() != ':') out += ':';
        char part[8];
        static_cast<void>(
            std::snprintf(part, sizeof part, "%x", static_cast<unsigned>(groups[static_cast<std::size_t>(i)])));
        out += part;
    }
    return out;
}

std::string CanonicalOfIpv6(const std::array<std::uint16_t, 8>& groups) {
    std::uint8_t bytes[16];
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[i * 2] = static_cast<std::uint8_t>(groups[i] >> 8);
        bytes[i * 2 + 1] = static_cast<std::uint8_t>(groups[i] & 0xFF);
    }
    return CanonicalBytes(bytes, 16);
}

// The canonical forms of the pseudonyms a keyed hash gives: an IPv4
// address of the documentation range for its class (host 1 to 254), a MAC
// of the documentation block (last byte 0 to 255).
std::array<std::uint8_t, 4> DocumentationIpv4(bool isPrivate, unsigned host) {
    return {static_cast<std::uint8_t>(isPrivate ? 198 : 203), static_cast<std::uint8_t>(isPrivate ? 51 : 0),
            static_cast<std::uint8_t>(isPrivate ? 100 : 113), static_cast<std::uint8_t>(host)};
}
std::array<std::uint8_t, 6> DocumentationMac(unsigned last) {
    return {0, 0, 0x5E, 0, 0x53, static_cast<std::uint8_t>(last)};
}

const char* NamePrefix(PersonalKind kind) {
    switch (kind) {
        case PersonalKind::UserName:
            return "USER";
        case PersonalKind::ComputerName:
            return "PC";
        case PersonalKind::MachineId:
            return "{MACHINE-ID-";
        case PersonalKind::RegisteredOwner:
            return "OWNER";
        case PersonalKind::RegisteredOrganization:
            return "ORG";
        case PersonalKind::EmailAddress:
            return "user";
        default:
            return "PRODUCT-ID-";
    }
}

}  // namespace

const char* PersonalKindName(PersonalKind kind) {
    switch (kind) {
        case PersonalKind::UserName:
            return "user name";
        case PersonalKind::ComputerName:
            return "computer name";
        case PersonalKind::MachineId:
            return "Machine Id";
        case PersonalKind::RegisteredOwner:
            return "Registered Owner";
        case PersonalKind::RegisteredOrganization:
            return "Registered Organization";
        case PersonalKind::ProductId:
            return "Product ID";
        case PersonalKind::MacAddress:
            return "MAC address";
        case PersonalKind::Ipv4Address:
            return "IPv4 address";
        case PersonalKind::Ipv6Address:
            return "IPv6 address";
        case PersonalKind::EmailAddress:
            return "e-mail address";
    }
    return "";
}

std::string CanonicalIpv4(const std::array<std::uint8_t, 4>& octets) { return CanonicalBytes(octets.data(), 4); }

std::string CanonicalBytes(const std::uint8_t* bytes, std::size_t count) { return Hex(bytes, count, false); }

const std::string& CanonicalBytesInto(const std::uint8_t* bytes, std::size_t count, std::string& out) {
    HexInto(bytes, count, out);
    return out;
}

bool Pseudonyms::Seen(PersonalKind kind, const std::string& canonical) {
    const std::string* known = index_.Find(kind, canonical);
    if (known == nullptr) return false;
    added_ = false;
    last_ = known;
    return true;
}

std::uint64_t Pseudonyms::Index::Hash(PersonalKind kind, std::string_view canonical) {
    // Eight bytes at a time, each word mixed in by a multiplication, then
    // the bits spread over the whole word (the slot is taken from the low
    // bits, the tag from the high ones).
    const std::uint64_t k = 0x9E3779B97F4A7C15ULL;
    std::uint64_t h = (static_cast<std::uint64_t>(kind) << 32 | canonical.size()) * k;
    std::size_t i = 0;
    for (; i + 8 <= canonical.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, canonical.data() + i, 8);
        h = (h ^ word) * k;
        h ^= h >> 29;
    }
    if (i < canonical.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, canonical.data() + i, canonical.size() - i);
        h = (h ^ word) * k;
    }
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ULL;
    h ^= h >> 32;
    return h;
}

const std::string* Pseudonyms::Index::Find(PersonalKind kind, std::string_view canonical) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t hash = Hash(kind, canonical);
    const std::uint64_t tag = hash >> 32;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
        const std::uint64_t slot = slots_[at];
        if (slot == 0) return nullptr;
        if (slot >> 32 != tag) continue;
        const Entry& e = entries_[static_cast<std::size_t>(slot & 0xFFFFFFFFU) - 1];
        if (e.kind == kind && e.size == canonical.size() &&
            std::string_view(keys_).substr(e.at, e.size) == canonical) {
            return e.pseudonym;
        }
    }
}

void Pseudonyms::Index::Place(std::uint64_t hash, std::size_t entry) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = (hash >> 32) << 32 | static_cast<std::uint64_t>(entry + 1);
}

void Pseudonyms::Index::Insert(PersonalKind kind, std::string_view canonical, const std::string* pseudonym) {
    // At most half the slots taken, so that a search ends soon at a free one.
    if ((entries_.size() + 1) * 2 > slots_.size()) {
        slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, 0);
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            const Entry& entry = entries_[e];
            Place(Hash(entry.kind, std::string_view(keys_).substr(entry.at, entry.size)), e);
        }
    }
    entries_.push_back(Entry{pseudonym, keys_.size(), static_cast<std::uint32_t>(canonical.size()), kind});
    keys_.append(canonical.data(), canonical.size());
    Place(Hash(kind, canonical), entries_.size() - 1);
}

bool Pseudonyms::Add(PersonalKind kind, const std::string& canonical) {
    if (Seen(kind, canonical)) return false;
    added_ = true;
    pseudonyms_.emplace_back();
    index_.Insert(kind, canonical, &pseudonyms_.back());
    last_ = &pseudonyms_.back();
    order_.emplace_back(kind, canonical);
    taken_.insert(canonical);
    return true;
}

// One candidate for key: from the counter without a key (the counter moves
// on), else from the keyed hash of the original and the attempt.
std::string Pseudonyms::Make(const Key& key, std::uint32_t& counter, unsigned attempt, std::string& canonical) const {
    const PersonalKind kind = key.first;
    const bool keyed = !key_.empty() && attempt < kKeyedAttempts;
    std::uint8_t hash[32] = {};
    if (keyed) {
        std::string message = std::string(PersonalKindName(kind)) + '\0' + key.second + '\0' + std::to_string(attempt);
        Digest d = HmacSha256(key_, message);
        for (std::size_t i = 0; i < d.size(); ++i) hash[i] = d[i];
    } else {
        ++counter;
    }
    const std::uint32_t n = counter;
    switch (kind) {
        case PersonalKind::Ipv4Address: {
            bool isPrivate = PrivateIpv4(FromHex(key.second));
            std::uint32_t host = keyed ? 1 + (hash[0] | hash[1] << 8) % 254 : n;
            char text[32];
            canonical.clear();
            if (host <= 254) {
                static_cast<void>(
                    std::snprintf(text, sizeof text, "%s.%u", isPrivate ? "198.51.100" : "203.0.113", host));
                canonical = CanonicalIpv4(DocumentationIpv4(isPrivate, host));
            } else if (host - 255 < 256 * 254) {
                // Past 254 of a kind: the benchmarking range, also never routed.
                std::uint32_t o = host - 255;
                static_cast<void>(
                    std::snprintf(text, sizeof text, "198.%u.%u.%u", isPrivate ? 18U : 19U, o / 254, o % 254 + 1));
                canonical = CanonicalIpv4({198, static_cast<std::uint8_t>(isPrivate ? 18 : 19),
                                           static_cast<std::uint8_t>(o / 254), static_cast<std::uint8_t>(o % 254 + 1)});
            } else {
                static_cast<void>(std::snprintf(text, sizeof text, "IPV4-%u", host));
            }
            if (canonical.empty()) canonical = LowerAscii(text);
            return text;
        }
        case PersonalKind::Ipv6Address: {
            bool isPrivate = PrivateIpv6(FromHex(key.second));
            std::array<std::uint16_t, 8> g{0x2001, 0x0db8, static_cast<std::uint16_t>(isPrivate ? 0 : 1), 0, 0, 0,
                                           0,      0};
            if (keyed) {
                for (std::size_t i = 0; i < 4; ++i)
                    g[4 + i] = static_cast<std::uint16_t>(hash[i * 2] << 8 | hash[i * 2 + 1]);
            } else {
                g[6] = static_cast<std::uint16_t>(n >> 16);
                g[7] = static_cast<std::uint16_t>(n & 0xFFFF);
            }
            canonical = CanonicalOfIpv6(g);
            return Ipv6Text(g);
        }
        case PersonalKind::MacAddress: {
            std::uint32_t last = keyed ? hash[0] : n - 1;
            if (last > 255) {
                canonical = "mac-" + std::to_string(n);
                return "MAC-" + std::to_string(n);
            }
            char text[32];
            static_cast<void>(std::snprintf(text, sizeof text, "00-00-5E-00-53-%02X", last));
            const std::array<std::uint8_t, 6> bytes = DocumentationMac(last);
            canonical = CanonicalBytes(bytes.data(), bytes.size());
            return text;
        }
        default: {
            std::string out = NamePrefix(kind);
            if (keyed) {
                // 48 bits: reports of different players seldom meet by chance.
                if (out.back() != '-') out += '-';
                out += Hex(hash, 6, true);
            } else {
                out += std::to_string(n);
            }
            if (kind == PersonalKind::MachineId) out += '}';
            if (kind == PersonalKind::EmailAddress) out += "@example.invalid";
            canonical = LowerAscii(out);
            return out;
        }
    }
}

// Whether every pseudonym the keyed hash may give an original of a kind and
// class is taken: IPv4 has 254 of each range, a MAC 256, as Make makes them.
bool Pseudonyms::KeyedAllTaken(PersonalKind kind, bool isPrivate) const {
    std::string canonical;
    if (kind == PersonalKind::Ipv4Address) {
        for (unsigned host = 1; host <= 254; ++host) {
            const std::array<std::uint8_t, 4> bytes = DocumentationIpv4(isPrivate, host);
            if (taken_.count(CanonicalBytesInto(bytes.data(), bytes.size(), canonical)) == 0) return false;
        }
        return true;
    }
    if (kind == PersonalKind::MacAddress) {
        for (unsigned last = 0; last <= 255; ++last) {
            const std::array<std::uint8_t, 6> bytes = DocumentationMac(last);
            if (taken_.count(CanonicalBytesInto(bytes.data(), bytes.size(), canonical)) == 0) return false;
        }
        return true;
    }
    return false;
}

void Pseudonyms::Assign() {
    // Every original added before the last call has its pseudonym: only
    // the later ones are looked at, in the order they came, or with a key
    // sorted by kind and original, independent of the order.
    std::vector<std::size_t> numbers;
    for (std::size_t n = assigned_; n < order_.size(); ++n) numbers.push_back(n);
    assigned_ = order_.size();
    if (!key_.empty()) {
        std::sort(numbers.begin(), numbers.end(), [&](std::size_t a, std::size_t b) { return order_[a] < order_[b]; });
    }
    std::map<int, std::uint32_t> counters;  // per kind and address class
    // The classes whose keyed pseudonyms are all taken: every keyed attempt
    // for them fails (taken_ only grows), so an original goes straight on
    // to the numbered ones, with the counter where those attempts leave it.
    std::set<int> full;
    for (std::size_t number : numbers) {
        const Key& key = order_[number];
        std::string& slot = pseudonyms_[number];
        if (!slot.empty()) continue;
        int counterId = static_cast<int>(key.first) * 2;
        bool isPrivate = false;
        if (key.first == PersonalKind::Ipv4Address && PrivateIpv4(FromHex(key.second))) isPrivate = true;
        if (key.first == PersonalKind::Ipv6Address && PrivateIpv6(FromHex(key.second))) isPrivate = true;
        counterId += isPrivate ? 1 : 0;
        std::uint32_t& counter = counters[counterId];
        unsigned attempt = !key_.empty() && full.count(counterId) != 0 ? kKeyedAttempts : 0;
        for (;; ++attempt) {
            if (attempt == kKeyedAttempts && !key_.empty() && full.count(counterId) == 0 &&
                KeyedAllTaken(key.first, isPrivate)) {
                full.insert(counterId);
            }
            std::string canonical;
            std::string candidate = Make(key, counter, attempt, canonical);
            if (taken_.insert(canonical).second) {
                slot = candidate;
                break;
            }
        }
    }
}

const std::string* Pseudonyms::Find(PersonalKind kind, const std::string& canonical) const {
    const std::string* slot = index_.Find(kind, canonical);
    return slot == nullptr || slot->empty() ? nullptr : slot;
}

}  // namespace rigsight_reader
