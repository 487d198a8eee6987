#pragma once
// The markup light Markdown carries besides its words: tags ("<u>", "</u>", or any other text
// that reads as an element's tag) and links' addresses ("](https://…)"). Steps that edit words
// must never edit inside it (a "u" inside "<u>" is no word), and a write must never show a tag
// as text. Pure; linear in the text.
#include <optional>
#include <string>
#include <string_view>

#include "core/text/StringIds.h"

namespace scrivlet::Formatting {

// Takes the markup out of texts while their words are edited: each piece of markup becomes one
// private-use character (the same one for the same markup in every text shelved here), which no
// word pattern reads as a letter, and comes back on restore.
class MarkupShelf {
public:
    std::string shelve(std::string_view text);
    // The shelved markup back in place; a character the shelf never gave stays as it is.
    std::string restore(std::string_view text) const;

private:
    // Each piece once, numbered as its character is: one buffer behind a flat table, so a text
    // of many distinct tags costs no heap node or string apiece.
    text::StringIds held_;
};

// The first tag in the rewrite that is neither the rich writer's own markup ("<u>", "</u>", only
// when `rich`) nor text the draft held: a write would show it as text. None when there is none.
std::optional<std::string> unknownTag(std::string_view draft, std::string_view rewrite, bool rich);

}  // namespace scrivlet::Formatting
