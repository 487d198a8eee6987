#include "core/text/Substrings.h"

#include <cstdint>
#include <unordered_map>

namespace scrivlet::text {

namespace {

// A trie of the needles with, for each node, the node of its longest proper suffix that is also
// in the trie (Aho and Corasick's failure link).
class Automaton {
public:
    explicit Automaton(const std::vector<std::string>& needles) {
        nodes_.push_back(Node{});
        ends_.reserve(needles.size());
        for (const std::string& needle : needles) {
            std::uint32_t at = 0;
            for (const char c : needle) {
                const auto b = static_cast<unsigned char>(c);
                std::uint32_t next = child(at, b);
                if (next == kNone) {
                    next = static_cast<std::uint32_t>(nodes_.size());
                    nodes_.push_back(Node{at, 0, nodes_[at].depth + 1, b});
                    edges_.emplace(key(at, b), next);
                }
                at = next;
            }
            ends_.push_back(at);
        }
        link();
    }

    std::vector<bool> occurrences(std::string_view haystack) const {
        // A node is reached when its string ends somewhere in the haystack; so are all the nodes
        // along its failure links, walked once each.
        std::vector<bool> reached(nodes_.size(), false);
        reached[0] = true;
        std::uint32_t at = 0;
        for (const char c : haystack) {
            const auto b = static_cast<unsigned char>(c);
            std::uint32_t next = child(at, b);
            while (next == kNone && at != 0) {
                at = nodes_[at].fail;
                next = child(at, b);
            }
            at = next == kNone ? 0 : next;
            for (std::uint32_t x = at; !reached[x]; x = nodes_[x].fail) reached[x] = true;
        }
        std::vector<bool> out;
        out.reserve(ends_.size());
        for (const std::uint32_t end : ends_) out.push_back(reached[end]);
        return out;
    }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    struct Node {
        std::uint32_t parent = 0;
        std::uint32_t fail = 0;
        std::uint32_t depth = 0;
        unsigned char byte = 0;  // on the edge from the parent
    };

    static std::uint64_t key(std::uint32_t node, unsigned char b) { return (std::uint64_t{node} << 8) | b; }

    std::uint32_t child(std::uint32_t node, unsigned char b) const {
        const auto it = edges_.find(key(node, b));
        return it == edges_.end() ? kNone : it->second;
    }

    // Failure links by depth, so a node's shorter suffixes are linked before it.
    void link() {
        std::vector<std::uint32_t> byDepth(nodes_.size());
        std::vector<std::uint32_t> starts;
        for (const Node& n : nodes_) {
            if (n.depth + 1 >= starts.size()) starts.resize(n.depth + 2, 0);
            ++starts[n.depth + 1];
        }
        for (std::size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
        for (std::uint32_t v = 0; v < nodes_.size(); ++v) byDepth[starts[nodes_[v].depth]++] = v;
        for (const std::uint32_t v : byDepth) {
            Node& n = nodes_[v];
            if (n.depth <= 1) continue;  // the root and its children link to the root
            std::uint32_t f = nodes_[n.parent].fail;
            std::uint32_t target = child(f, n.byte);
            while (target == kNone && f != 0) {
                f = nodes_[f].fail;
                target = child(f, n.byte);
            }
            n.fail = target == kNone ? 0 : target;
        }
    }

    std::vector<Node> nodes_;
    std::unordered_map<std::uint64_t, std::uint32_t> edges_;
    std::vector<std::uint32_t> ends_;  // the node each needle ends at
};

}  // namespace

std::vector<bool> occurIn(std::string_view haystack, const std::vector<std::string>& needles) {
    if (needles.empty()) return {};
    return Automaton(needles).occurrences(haystack);
}

}  // namespace scrivlet::text
