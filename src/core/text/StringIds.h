#pragma once
// Distinct strings numbered 0, 1, 2, … in the order they are first given. The strings lie one
// after another in one buffer and a table of slots finds them, so a text of many distinct words
// costs neither a heap node nor a string apiece, and a lookup touches one slot and one string.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/HashSlots.h"

namespace scrivlet::text {

class StringIds {
public:
    // The string's id, a new one when it is not there yet.
    std::size_t idOf(std::string_view s) {
        const std::uint32_t hash = HashSlots::hashOf(s);
        if (const std::uint32_t position = positionOf(s, hash)) return position - 1;
        spans_.push_back({static_cast<std::uint32_t>(chars_.size()), static_cast<std::uint32_t>(s.size())});
        chars_.append(s);
        slots_.insert(hash, static_cast<std::uint32_t>(spans_.size()));
        return spans_.size() - 1;
    }
    // The string's id, if it has one.
    std::optional<std::size_t> find(std::string_view s) const {
        if (const std::uint32_t position = positionOf(s, HashSlots::hashOf(s))) return position - 1;
        return std::nullopt;
    }
    // The string of an id.
    std::string_view operator[](std::size_t id) const {
        return std::string_view(chars_).substr(spans_[id].at, spans_[id].length);
    }
    std::size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }

private:
    // A text's strings are far shorter than 4 GB.
    struct Span {
        std::uint32_t at = 0;
        std::uint32_t length = 0;
    };
    std::uint32_t positionOf(std::string_view s, std::uint32_t hash) const {
        return slots_.find(hash, [&](std::uint32_t position) { return (*this)[position - 1] == s; });
    }

    std::string chars_;
    std::vector<Span> spans_;  // each id's string in chars_
    HashSlots slots_;          // positions (ids + 1)
};

}  // namespace scrivlet::text
