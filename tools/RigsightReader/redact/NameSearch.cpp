#include "redact/NameSearch.h"

#include <deque>

namespace rigsight_reader {

namespace {
// The byte a folded letter a to z stands for in upper case; any other as it is.
unsigned Upper(unsigned byte) { return byte >= 'a' && byte <= 'z' ? byte - 32 : byte; }
}  // namespace

std::uint32_t NameSearch::Child(std::uint32_t node, unsigned char byte) const {
    if (node == 0) return root_[byte];
    for (std::uint32_t c = nodes_[node].firstChild; c != 0; c = nodes_[c].sibling) {
        if (nodes_[c].byte == byte) return c;
    }
    return 0;
}

std::uint32_t NameSearch::Next(std::uint32_t node, unsigned char byte) const {
    for (;;) {
        std::uint32_t c = Child(node, byte);
        if (c != 0 || node == 0) return c;
        node = nodes_[node].fail;
    }
}

void NameSearch::Add(std::string_view name) {
    if (name.empty()) return;
    pairs_.clear();
    std::uint32_t node = 0;
    for (char ch : name) {
        auto byte = static_cast<unsigned char>(ch);
        std::uint32_t c = Child(node, byte);
        if (c == 0) {
            c = static_cast<std::uint32_t>(nodes_.size());
            Node n;
            n.byte = byte;
            if (node == 0) {
                root_[byte] = c;
            } else {
                n.sibling = nodes_[node].firstChild;
                nodes_[node].firstChild = c;
            }
            nodes_.push_back(n);
        }
        node = c;
    }
    if (!nodes_[node].terminal) {
        nodes_[node].terminal = true;
        nodes_[node].name = static_cast<std::uint32_t>(lengths_.size());
    } else {
        // The same bytes twice: the first number stands for both.
    }
    lengths_.push_back(name.size());
    bytes_ += name.size();
}

void NameSearch::Build() {
    pairs_.assign(std::size_t{65536} / 64, 0);
    for (unsigned b = 0; b < 256 && !pairs_.empty(); ++b) {
        const std::uint32_t first = root_[b];
        if (first == 0) continue;
        if (nodes_[first].terminal) pairs_.clear();  // a name of one byte: every byte may be one
        for (std::uint32_t c = nodes_[first].firstChild; c != 0 && !pairs_.empty(); c = nodes_[c].sibling) {
            const unsigned second = nodes_[c].byte;
            for (unsigned x : {b, Upper(b)}) {
                for (unsigned y : {second, Upper(second)}) {
                    const unsigned pair = x << 8 | y;
                    pairs_[pair >> 6] |= std::uint64_t{1} << (pair & 63);
                }
            }
        }
    }
    std::deque<std::uint32_t> queue;
    for (unsigned b = 0; b < 256; ++b) {
        if (root_[b] != 0) {
            nodes_[root_[b]].fail = 0;
            queue.push_back(root_[b]);
        }
    }
    while (!queue.empty()) {
        std::uint32_t node = queue.front();
        queue.pop_front();
        const std::uint32_t fail = nodes_[node].fail;
        nodes_[node].output = nodes_[fail].terminal ? fail : nodes_[fail].output;
        for (std::uint32_t c = nodes_[node].firstChild; c != 0; c = nodes_[c].sibling) {
            nodes_[c].fail = Next(fail, nodes_[c].byte);
            queue.push_back(c);
        }
    }
}

}  // namespace rigsight_reader
