#pragma once
// What a word processor's paragraph holds besides its words: objects its text shows only as an
// object character (a comment, an image, a frame, a field showing a name or a cross-reference),
// a footnote's mark or a field shown as text of its own, a line break, changes the document has
// recorded. A rewrite of the words written back
// would lose them or turn them into typed text, so such a paragraph is not rewritten. A browser's
// paragraph tells a keyboard key or code whose tag it does not give only by the face of its run.
//
// The word processor tells a footnote's mark and a field only by where it cuts its text into runs:
// two runs side by side with the same attributes are split by something that is not styling. The
// same split also stands where the text was typed in another editing session, so what such a cut
// is taken for is guessed in one place (`seamGuess`) and only where the application showed
// nothing else (an object, a link, a tracked change) there.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Accessibility.h"

namespace scrivlet::ParagraphObjects {

// The role of the element the object character at a UTF-16 offset of the text stands for, given
// that offset and how many object characters come before it ("" when unknown).
using ObjectRole = std::function<std::string(std::size_t offset, std::size_t index)>;

// What in `within` (UTF-16 units of `text`) a rewrite would lose, named as the user reads it ("a
// footnote", "a comment"), or none. `runs` are the text's attribute runs in order, with their
// values; a list's label at the start of the text ("2. ", "• ") is the list's and no object.
std::optional<std::string> named(std::string_view text, const std::vector<platform::AXTextRun>& runs,
                                 const ObjectRole& objectRole, Range16 within);

// What a run cut out of the text with the look of the text beside it (`shown`, between the
// characters `prior` and `next`) is taken for, named as the user reads it, or none when it is a
// seam between editing sessions. Letters or digits retyped inside a word or a number ("Mond|a|y",
// "rec|ei|ve", "202|5") and a time typed again are words; one to four letters, digits or
// asterisks right after a word are a footnote's mark (other letters cut out of a word's end, as a
// bookmark cuts them, "a mark inside a word"); a date or a number standing alone is a field. A
// bookmark cut out inside a word cannot be told from retyped letters: the write leaves the words
// it does not change alone.
std::optional<std::string> seamGuess(const std::vector<char32_t>& shown, std::optional<char32_t> prior,
                                     std::optional<char32_t> next);

// Which faces the words of a text are set in, by its attribute runs (in order, with their
// values): a fixed-pitch one, as code and keyboard keys are, another one, or both. Blank runs
// tell nothing. The engines name the face they chose ("DejaVu Sans Mono", "Courier New") or the
// generic one ("monospace"); a face is fixed-pitch by a word of its name, so "Monotype Corsiva"
// is not.
struct Faces {
    bool fixed = false;
    bool proportional = false;
};
Faces faces(std::string_view text, const std::vector<platform::AXTextRun>& runs);

// Whether two runs side by side look the same (attributes, link, styling): where they do, what
// splits them is no styling.
bool sameLook(const platform::AXTextRun& a, const platform::AXTextRun& b);

// The list label the text begins with ("2. ", "• "), or none.
std::string_view listLabel(std::string_view text);
// That label where the application shows it as a run of its own, as a list's label is: the
// list's, not the words'. None otherwise (a paragraph whose own words begin "2. ").
std::string_view shownLabel(std::string_view text, const std::vector<platform::AXTextRun>& runs);

// A paragraph element of another application, read through accessibility (its text's runs and
// its child objects): what it holds in `within` that a rewrite would lose, whether it holds
// changes the document recorded anywhere (a write beside them is recorded as changes of its own),
// and how many bytes of `text` its list's label takes. Runs that cannot be read tell of nothing.
struct Reading {
    std::optional<std::string> lost;
    bool tracked = false;
    std::size_t label = 0;
};
Reading read(const platform::AXElement& paragraph, std::string_view text, Range16 within);

}  // namespace scrivlet::ParagraphObjects
