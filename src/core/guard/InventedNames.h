#pragma once
// Names the writer never typed. A rewrite must not bring in a person, company, product, place or
// day the draft does not mention; `inventedNames` finds them in the output, measured against the
// draft, a body of known text (the app, the window, the signer, the person answered, the thread,
// the standing rules that ask for an addition) and the full forms of the draft's abbreviated
// days and months.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/RewriteContext.h"
#include "core/language/FixedPatterns.h"

namespace scrivlet::OutputGuard {

// A letter followed by letters, digits, straight apostrophes and U+2019.
inline constexpr FixedPattern wordPattern{"wordPattern", R"re([\p{L}][\p{L}\p{N}'’]*)re"};

// The names of the output, each the unknown words of one run of capitalised words joined by one
// space, in order of first appearance, without repeats. Nothing for German and Luxembourgish
// drafts, which capitalise every noun.
std::vector<std::string> inventedNames(std::string_view draft, std::string_view output, std::string_view known,
                                       bool multiWordOnly, const std::optional<std::string>& language);

// What the rewrite may name although the draft does not, one item per line: the app's name, the
// window title, the signer's first name, the person answered, the thread's lines, and the rule
// lines that ask for something to be added.
std::string knownText(const RewriteContext& context, const std::optional<std::string>& rules);

// The full lower-case day, month and relative-day words a text abbreviates ("wed or thurs" gives
// "wednesday thursday").
std::string expandedAbbreviations(std::string_view text);

}  // namespace scrivlet::OutputGuard
