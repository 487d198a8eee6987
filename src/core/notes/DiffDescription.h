#pragma once
// What a rewrite did to a draft, said in a few short lines built only from the word diff and the
// sentence and line counts ("reworded most of it", «cut “USD”», "wrote out mon", "added full
// stops"), so every line is true of the edit. The notes filter shows them in place of model
// notes too vague to check. All pure; nothing fails.
#include <string>
#include <string_view>
#include <vector>

#include "core/language/RewriteDiff.h"

namespace scrivlet::RewriteDiff {

// At most `limit` lines, each starting in lower case without a closing full stop. Before the
// limit there is always at least one line: "changed the spacing" when nothing else was found.
std::vector<std::string> describe(std::string_view draft, std::string_view rewrite, int limit);
// The same, from the word diff of the two texts when the caller has it already.
std::vector<std::string> describe(const Summary& diff, std::string_view draft, std::string_view rewrite, int limit);

// The phrase between curly quotes, without stray brackets or quote marks at its ends, cut to
// its first `max` words followed by "…" when longer.
std::string quoted(std::string_view phrase, int max);

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items);

}  // namespace scrivlet::RewriteDiff
