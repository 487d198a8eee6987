#pragma once
// The program's own warnings about a rewrite that may have changed what the writer meant rather
// than how it reads: the person who acts changed ("I" became "we"), a word that carried meaning
// or emphasis was cut ("again", "really"), a greeting appeared that the writer did not write,
// or a modal verb became firmer or softer ("can" became "must"). Pure.
#include <string>
#include <string_view>
#include <vector>

#include "core/language/RewriteDiff.h"

namespace scrivlet::RewriteTrailer {

// At most two note lines, in the order person change, cut words, added greeting, modal change.
std::vector<std::string> meaningChanges(std::string_view draft, std::string_view rewrite);
// The same, from the word diff of the two texts when the caller has it already.
std::vector<std::string> meaningChanges(const RewriteDiff::Summary& diff, std::string_view draft,
                                        std::string_view rewrite);

}  // namespace scrivlet::RewriteTrailer
