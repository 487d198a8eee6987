#pragma once
// The conversation around a composer arrives as text fragments, one per element of the other
// application's accessibility tree: sentences broken across fragments, short labels among real
// messages. These two functions turn the fragments into lines fit for the prompt. Pure.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::ContextText {

// The fragment trimmed of white space and line breaks, or none when it is absent or shorter
// than three characters.
std::optional<std::string> keep(const std::optional<std::string>& fragment);

// Fragments that continue one another joined into one line, in order: a fragment joins the line
// before it when it starts in lower case or with punctuation, or when that line neither ends a
// sentence nor is long (80 characters or more); a number joins even after a sentence end.
std::vector<std::string> coalesce(const std::vector<std::string>& fragments);

}  // namespace scrivlet::ContextText
