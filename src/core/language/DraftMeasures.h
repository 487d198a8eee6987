#pragma once
// Facts measured on a draft that the user message adapts its wording to and builds its measured
// blocks on. All pure, cheap and callable from any thread; the word lists are built once. The
// output guard and the change notes use isOnlyGreeting, opensWithGreeting, apologises and
// sentenceCount too.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/RewriteContext.h"

namespace scrivlet::Prompts {

// One or two words (split at non-alphanumerics, lower-cased), every one a greeting word.
bool isOnlyGreeting(std::string_view text);
// The first word (split the same way) is an opening word ("hi", "dear", ...).
bool opensWithGreeting(std::string_view text);
// " " + the lower-cased text + " " contains an apology fragment (" sorry", "apolog", ...).
bool apologises(std::string_view text);
// The lower-case first name the draft is signed with (from the guard's sign-off), or none.
std::optional<std::string> signedName(std::string_view draft);
// The emoji characters of the text in order, every occurrence, each as a string.
std::vector<std::string> emoji(std::string_view text);
// The number of sentences: a run of enders (".", "!", "?", "。", "！", "？", "…") after content ends
// one; content after the last ender counts one more.
int sentenceCount(std::string_view text);
// Whether the rewrite is an AI prompt for an image or video generator (with the fix of
// OutputGuard::isFlagStyle: an ordinary "--" option typed to a coding or chat tool is no flag).
bool isGenerator(const RewriteContext& context);
// The draft without its "--" parameters, trimmed.
std::string description(std::string_view draft);
// Distinct lower-case nouns of the text (two characters or more), in order of appearance, as the
// installed lexical tagger reads them, or the built-in heuristic when none is installed.
std::vector<std::string> nouns(std::string_view text);
// The sentences of three or more words (split at ".", "?" and "!", trimmed).
std::vector<std::string> sentences(std::string_view text);
// Starts with a capital (or "@"), ends with ".", "?", "!" or ")", and holds no shorthand word.
bool isFinished(std::string_view text);

}  // namespace scrivlet::Prompts
