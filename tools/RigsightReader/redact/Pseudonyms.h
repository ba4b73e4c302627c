#pragma once
// The stand-ins of a redacted copy. Each original (in its canonical form:
// names folded to one letter case, addresses as numbers) gets one pseudonym
// for the whole copy. Without a key they are numbered in the order the
// originals first appear (USER1, PC1, 198.51.100.1, ...); with a key they
// come from HMAC-SHA-256 of the key and the original, so that reports of
// one player get the same ones whichever order they appear in.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rigsight_reader {

enum class PersonalKind {
    UserName,
    ComputerName,
    MachineId,
    RegisteredOwner,
    RegisteredOrganization,
    ProductId,
    MacAddress,
    Ipv4Address,
    Ipv6Address,
    EmailAddress,
};
constexpr std::size_t kPersonalKinds = 10;
const char* PersonalKindName(PersonalKind kind);

// Addresses in the canonical form used as keys: IPv4 as four octets,
// IPv6 as sixteen, MACs as six, written as lower-case hex.
std::string CanonicalIpv4(const std::array<std::uint8_t, 4>& octets);
std::string CanonicalBytes(const std::uint8_t* bytes, std::size_t count);
// The same into out, whose room is used again.
const std::string& CanonicalBytesInto(const std::uint8_t* bytes, std::size_t count, std::string& out);

class Pseudonyms {
public:
    explicit Pseudonyms(std::string key) : key_(std::move(key)) {}
    // An original seen in the report (the first call fixes its place in the
    // numbering); true when it was not seen before.
    bool Add(PersonalKind kind, const std::string& canonical);
    // Whether an original was added before; if so it is taken as the last
    // one added (Added() false, AddedSlot() its place), as Add would.
    bool Seen(PersonalKind kind, const std::string& canonical);
    // Whether the last Add was of an original not seen before, and where its
    // pseudonym is (filled by Assign; the place stays), found by that one lookup.
    bool Added() const { return added_; }
    const std::string* AddedSlot() const { return last_; }
    // A canonical address that no pseudonym may be (loopback, the game hosts').
    void Reserve(const std::string& canonical) { taken_.insert(canonical); }
    // Gives every original added so far its pseudonym.
    void Assign();
    // The pseudonym of an original, or null when it was never added.
    const std::string* Find(PersonalKind kind, const std::string& canonical) const;
    std::size_t size() const { return order_.size(); }

private:
    using Key = std::pair<PersonalKind, std::string>;
    std::string Make(const Key& key, std::uint32_t& counter, unsigned attempt, std::string& canonical) const;
    bool KeyedAllTaken(PersonalKind kind, bool isPrivate) const;

    std::string key_;
    bool added_ = false;
    const std::string* last_ = nullptr;
    std::vector<Key> order_;                 // the originals in the order they were added
    std::deque<std::string> pseudonyms_;     // theirs, in the same order (the places stay)
    std::size_t assigned_ = 0;               // the originals of order_ that Assign gave pseudonyms
    std::unordered_set<std::string> taken_;  // canonical forms of originals, reserved addresses and given pseudonyms
    // The entries of pseudonyms_ by kind and original, looked up once per
    // text found (a million times on a line of addresses): open addressing
    // over slots of 8 bytes, each with half its original's hash, so that a
    // lookup mostly touches one slot, one entry and the original's bytes,
    // all held close together.
    class Index {
    public:
        const std::string* Find(PersonalKind kind, std::string_view canonical) const;
        // An original not in the index yet.
        void Insert(PersonalKind kind, std::string_view canonical, const std::string* pseudonym);

    private:
        struct Entry {
            const std::string* pseudonym;
            std::size_t at;  // its original in keys_
            std::uint32_t size;
            PersonalKind kind;
        };
        static std::uint64_t Hash(PersonalKind kind, std::string_view canonical);
        void Place(std::uint64_t hash, std::size_t entry);
        std::vector<Entry> entries_;
        std::string keys_;                  // the originals one after another
        std::vector<std::uint64_t> slots_;  // the hash's high half << 32 | entry + 1; 0: free
    };
    Index index_;
};

}  // namespace rigsight_reader
