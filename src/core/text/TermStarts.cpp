/*
 * Tells which case-folded terms occur in a text by running one TermStarts table over its folded
 * form, stopping once no term is left to find.
 */
#include "core/text/TermStarts.h"

#include "core/text/Strings.h"
#include "core/text/Unicode.h"

namespace scrivlet::text {

std::vector<bool> foldedHolds(std::span<const std::string_view> terms, std::string_view text) {
    std::vector<bool> out(terms.size(), false);
    std::size_t longest = 1, left = 0;
    for (std::size_t k = 0; k < terms.size(); ++k) {
        longest = std::max(longest, terms[k].size());
        if (terms[k].empty()) out[k] = true;
        else ++left;
    }
    const TermStarts starts(terms);
    const auto seek = [&](std::string_view folded, std::size_t own) {
        starts.forEach(folded, own, [&](std::size_t k, std::size_t) {
            // A term may stand in many places; only its first hit may lower left, or the scan
            // would stop with other terms unfound.
            if (!out[k]) {
                out[k] = true;
                --left;
            }
            return left > 0;
        });
        return left > 0;
    };
    if (left == 0) return out;
    if (isAscii(text)) {
        // A term of n bytes starting on a block's last own byte needs n - 1 bytes of the next.
        forEachLoweredBlock(text, longest - 1, [&](std::string_view block, std::size_t, std::size_t own, bool) {
            return seek(block, own);
        });
    } else {
        const std::string folded = caseFolded(text);
        seek(folded, folded.size());
    }
    return out;
}

}  // namespace scrivlet::text
