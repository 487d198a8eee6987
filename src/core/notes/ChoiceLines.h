#pragma once
// The "chose: " lines of an AI-prompt rewrite. The caret panel has room for a few short lines,
// while a prompt the model filled in can hold a dozen decisions: a short list stays a plain
// list, a longer one is grouped by the kind of decision («size (legible at 16px, scalable
// vector), limits (avoid gradients)») and, when that still does not fit, its phrases are
// shortened and the last line takes the rest. All pure.
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::RewriteTrailer {

// At most `maxLines` lines (at least one is assumed), each beginning "chose: ", each held to
// `budget` characters except a single over-long phrase and the last line of an overflow.
std::vector<std::string> groupedChoices(const std::vector<std::string>& choices, int budget, int maxLines);

// The kind of decision a phrase names ("size", "light", "limits", …), "details" when no key
// word of the kind table matches.
std::string choiceKind(std::string_view phrase);

// The phrase without filler words ("the", "please", "commit", …) and without connectives at its
// ends; the phrase itself when nothing would be left.
std::string compactChoice(std::string_view phrase);

}  // namespace scrivlet::RewriteTrailer
