#pragma once
// The inline-mark patterns of light Markdown, shared by the HTML writer and the Quill delta
// writer so that both read a rewrite's marks the same way. Compiled once.
#include "core/text/Regex.h"

namespace scrivlet::formats::patterns {

// "`code`": the content in group 1.
const text::Regex& codeSpan();
// "[text](address)" for http, https (any case) and mailto addresses: text in group 1, address in
// group 2. The address ends before the first ")", white space or double quote.
const text::Regex& link();
// "**bold**", "*italic*" (not inside a word, not next to spaces), "~~struck~~": group 1.
const text::Regex& bold();
const text::Regex& italic();
const text::Regex& strike();

}  // namespace scrivlet::formats::patterns
