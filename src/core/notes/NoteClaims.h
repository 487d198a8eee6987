#pragma once
// A model note such as "split into three", "added an emoji" or "moved the ask up front" is a
// claim about the edit. `holds` tests one claim against the draft and the rewrite: the note is
// recognised by key words and by its verb, and each family of claims has its own evidence (the
// characters of the texts, sentence, line and word counts, the apology, the firmness detector,
// the sign-off, the word diff). A claim no family recognises holds. Pure.
#include <optional>
#include <string>
#include <string_view>

#include "core/language/RewriteDiff.h"

namespace scrivlet::RewriteTrailer {

bool holds(std::string_view line, std::string_view draft, std::string_view rewrite);
// The same, from the word diff of the two texts when the caller has it already.
bool holds(std::string_view line, std::string_view draft, std::string_view rewrite, const RewriteDiff::Summary& diff);

// "changed the sign-off" when the rewrite closes with a different closing word than the draft,
// else none.
std::optional<std::string> signOffChange(std::string_view draft, std::string_view rewrite);

}  // namespace scrivlet::RewriteTrailer
