/*
 * Replaces and joins byte strings, building each result in a new string. Both join overloads run
 * through one template, which needs only that a piece can be appended.
 */
#include "core/text/Strings.h"

namespace scrivlet::text {
namespace {

template <typename Piece>
std::string joinPieces(const std::vector<Piece>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(separator);
        out.append(parts[i]);
    }
    return out;
}

}  // namespace

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty needle would be found at pos again and again without advancing it, so the loop
    // would never end.
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // The search goes on behind the match in s, so inserted text is not searched: "aaa" with
        // "aa" to "b" gives "ba".
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    return joinPieces(parts, separator);
}

std::string join(const std::vector<std::string_view>& parts, std::string_view separator) {
    return joinPieces(parts, separator);
}

}  // namespace scrivlet::text
