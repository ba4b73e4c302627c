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
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (node == 0) {
                i = Skip(text, i, [](unsigned char c) { return c; });
                if (i == text.size()) break;
            }
            node = Next(node, static_cast<unsigned char>(text[i]));
            for (std::uint32_t n = nodes_[node].terminal ? node : nodes_[node].output; n != 0; n = nodes_[n].output) {
                std::size_t length = lengths_[nodes_[n].name];
                found(i + 1 - length, i + 1, static_cast<std::size_t>(nodes_[n].name));
            }
        }
    }

    // Whether any name occurs in ASCII text as folded text would hold it
    // (letters A to Z taken as a to z): the names are folded already.
    bool AnyAsciiFolded(std::string_view ascii) const {
        if (lengths_.empty()) return false;
        auto fold = [](unsigned char c) {
            return static_cast<unsigned char>(c + ((static_cast<unsigned char>(c - 'A') < 26) << 5));
        };
        std::uint32_t node = 0;
        for (std::size_t i = 0; i < ascii.size(); ++i) {
            if (node == 0) {
                i = Skip(ascii, i, fold);
                if (i == ascii.size()) break;
            }
            node = Next(node, fold(static_cast<unsigned char>(ascii[i])));
            if (nodes_[node].terminal || nodes_[node].output != 0) return true;
        }
        return false;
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
    // From the root at byte i of text (each byte taken through fold): the
    // first byte at or after i that may begin a name there, or text's size.
    // A byte whose pair with the next byte begins no name is passed: with
    // no name of one byte, no occurrence ends at either of them, and the
    // search goes on from the root after it just as it would have.
    template <typename Fold>
    std::size_t Skip(std::string_view text, std::size_t i, Fold fold) const {
        if (pairs_.empty()) return i;
        const std::uint64_t* pairs = pairs_.data();
        const std::size_t n = text.size();
        for (; i + 1 < n; ++i) {
            unsigned pair = static_cast<unsigned>(fold(static_cast<unsigned char>(text[i]))) << 8 |
                            fold(static_cast<unsigned char>(text[i + 1]));
            if ((pairs[pair >> 6] >> (pair & 63) & 1) != 0) return i;
        }
        return n;
    }

    std::vector<Node> nodes_{Node()};
    std::uint32_t root_[256] = {};  // the root's children, looked up directly
    std::vector<std::size_t> lengths_;
    std::size_t bytes_ = 0;
    // The first two bytes of every name, a bit each of 65,536 (set by Build);
    // empty where a name is one byte long, or before Build.
    std::vector<std::uint64_t> pairs_;
};

}  // namespace rigsight_reader
