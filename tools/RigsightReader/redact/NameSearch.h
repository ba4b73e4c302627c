#pragma once
// Every occurrence of many names in a line in one pass over it (an
// Aho-Corasick automaton over the names' bytes), so that the time does not
// grow with the number of names times the length of the report.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rigsight_reader {

class NameSearch {
public:
    // Adds a name (any bytes, not empty); its number is the count added before it.
    void Add(std::string_view name);
    // Links the automaton; Add after it starts over.
    void Build();
    std::size_t size() const { return lengths_.size(); }
    // Bytes of the names added, for the caps.
    std::size_t bytes() const { return bytes_; }

    // Calls found(begin, end, number) for every occurrence in text, by its end.
    template <typename Found>
    void Find(std::string_view text, Found found) const {
        if (lengths_.empty()) return;
        std::uint32_t node = 0;
        unsigned seen = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (node == 0) {
                i = Skip(text, i, seen);
                if (i == text.size()) break;
            }
            node = Next(node, static_cast<unsigned char>(text[i]));
            for (std::uint32_t n = nodes_[node].terminal ? node : nodes_[node].output; n != 0; n = nodes_[n].output) {
                std::size_t length = lengths_[nodes_[n].name];
                found(i + 1 - length, i + 1, static_cast<std::size_t>(nodes_[n].name));
            }
        }
    }

    // Whether bytes are ASCII and no name occurs in them as folded text
    // would hold them (letters A to Z taken as a to z; the names are folded
    // already), in one pass over them.
    bool AsciiWithoutName(std::string_view bytes) const {
        auto fold = [](unsigned char c) {
            return static_cast<unsigned char>(c + ((static_cast<unsigned char>(c - 'A') < 26) << 5));
        };
        unsigned seen = 0;  // the bytes looked at, or-ed together
        if (lengths_.empty()) {
            for (char c : bytes) seen |= static_cast<unsigned char>(c);
            return seen < 0x80;
        }
        std::uint32_t node = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (node == 0) {
                i = Skip(bytes, i, seen);
                if (i == bytes.size()) break;
            }
            const unsigned char c = fold(static_cast<unsigned char>(bytes[i]));
            seen |= c;
            node = Next(node, c);
            if (nodes_[node].terminal || nodes_[node].output != 0) return false;
        }
        return seen < 0x80;
    }

private:
    struct Node {
        std::uint32_t firstChild = 0, sibling = 0;  // children as a list (0: none; the root is never a child)
        std::uint32_t fail = 0;                     // longest proper suffix that is a node
        std::uint32_t output = 0;                   // nearest node on the fail chain that ends a name
        std::uint32_t name = 0;
        unsigned char byte = 0;
        bool terminal = false;
    };
    std::uint32_t Child(std::uint32_t node, unsigned char byte) const;
    std::uint32_t Next(std::uint32_t node, unsigned char byte) const;
    // From the root at byte i of text: the first byte at or after i that
    // may begin a name there, or text's size; the bytes passed are or-ed
    // into seen. A byte whose pair with the next byte begins no name, in
    // any letter case, is passed: with no name of one byte, no occurrence
    // ends at either of them, and the search goes on from the root after it
    // just as it would have (over text as it is, or folded as it goes).
    std::size_t Skip(std::string_view text, std::size_t i, unsigned& seen) const {
        const std::size_t n = text.size();
        if (pairs_.empty() || i >= n) return i;
        const std::uint64_t* pairs = pairs_.data();
        unsigned previous = static_cast<unsigned char>(text[i]);
        unsigned any = previous;
        for (; i + 1 < n; ++i) {
            const unsigned next = static_cast<unsigned char>(text[i + 1]);
            any |= next;
            const unsigned pair = previous << 8 | next;
            if ((pairs[pair >> 6] >> (pair & 63) & 1) != 0) break;
            previous = next;
        }
        seen |= any;
        return i + 1 < n ? i : n;
    }

    std::vector<Node> nodes_{Node()};
    std::uint32_t root_[256] = {};  // the root's children, looked up directly
    std::vector<std::size_t> lengths_;
    std::size_t bytes_ = 0;
    // The first two bytes of every name, as they are and with either letter
    // A to Z in upper case, a bit each of 65,536 (set by Build); empty where
    // a name is one byte long, or before Build.
    std::vector<std::uint64_t> pairs_;
};

}  // namespace rigsight_reader
