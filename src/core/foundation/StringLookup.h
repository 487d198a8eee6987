#pragma once
// Hash sets and maps keyed by std::string that can be searched with a std::string_view (or a
// literal) without building a std::string first; the built-once tables of app profiles and AI
// sites are searched on every resolution.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace scrivlet {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

using StringSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;
template <class T>
using StringMap = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;

}  // namespace scrivlet
