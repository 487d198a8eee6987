#pragma once
// Emoji the writer never typed. A model likes to decorate a rewrite with emoji and to turn the
// writer's "lol" or "haha" into a laughing face; the repair takes out every emoji the draft did
// not have and puts the writer's own laugh back where an emoji took its place, unless the
// standing rules (or the user's instruction) ask for emoji.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/language/FixedPatterns.h"

namespace scrivlet::OutputGuard {

// Laughter as a whole word: haha, hehe, kkkk, rsrs, jaja, lol, lmao, lmfao, rofl, mdr, xd.
inline constexpr FixedPattern laughterPattern{
    "laughterPattern", R"re((?<![\p{L}])(lol|lmao|lmfao|rofl|(?:ha){2,}h?|(?:he){2,}h?|k{3,}|(?:rs){2,}|(?:ja){2,}|mdr|xd)(?![\p{L}]))re",
    text::Regex::caseInsensitive};

inline constexpr std::array<std::string_view, 8> emojiNegations{"never", "no emoji", "don't", "dont", "do not",
                                                                "without", "avoid", "not "};

// Whether one character (grapheme cluster) is an emoji. Digits, ©, arrows, ✓ and ★ are not.
bool isEmoji(std::string_view character);
// The laughter tokens of a text, in order.
std::vector<std::string> laughter(std::string_view text);
// Whether a line of the rules asks for emoji (mentions emoji and none of the negations).
bool rulesAskForEmoji(const std::optional<std::string>& rules);
// The output without the emoji the draft did not have, a lost laugh taking an emoji's place.
std::string strippingAddedEmoji(std::string_view draft, std::string_view output, bool allowed);

}  // namespace scrivlet::OutputGuard
