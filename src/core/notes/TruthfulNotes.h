#pragma once
// The notes filter between the model's change notes and the caret panel. A model also claims
// edits it never made, describes its work in empty words ("tidied", "light touch") or forgets to
// mention a change; the filter keeps the claims the real edit bears out, cuts guesses and
// choices down to what the rewrite shows, writes change lines in British spelling, replaces
// vague lines by the program's own description of the diff, notes a changed sign-off and, when
// asked, puts the program's warnings about changed meaning first. All pure.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::RewriteTrailer {

// The notes to show after a rewrite. `lines` are the model's note lines, possibly with program
// notes among them; `meaning` asks for the meaning-change warnings (not for AI prompts or
// follow-up refinements).
std::vector<std::string> truthful(const std::vector<std::string>& lines, std::string_view draft,
                                  std::string_view rewrite, bool meaning);

// A flagged line ("assumed: four weeks, a vegan diet") reduced to the items the rewrite shows
// and the draft did not already say; none when no item is left.
std::optional<std::string> reflected(std::string_view line, std::string_view rewrite,
                                     const std::optional<std::string>& draft);

// The line with American "-iz" spellings and the words color, favor, behavior and honor (and
// their usual endings) in British spelling.
std::string britishSpelling(std::string_view line);

}  // namespace scrivlet::RewriteTrailer
