#pragma once
// The inline-mark patterns of light Markdown, shared by the HTML writer and the Quill delta
// writer so that both read a rewrite's marks the same way. Compiled once.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One mark found in a text: the whole mark, what it marks, and a link's address.
struct Mark {
    text::Span whole;
    text::Span inner;
    std::optional<text::Span> address;
};

// Finds one kind of mark left to right, with exactly the matches of its pattern. Marks whose
// opener and closer differ ("*…*", "<u>…</u>", "[…](…)") are found without trying every opener
// against the rest of the line: a line of openers with no closer would otherwise cost the square
// of its length.
class MarkFinder {
public:
    virtual ~MarkFinder() = default;
    // The first mark that starts at or after byte offset `from`.
    virtual std::optional<Mark> next(std::string_view text, std::size_t from) const = 0;
};

const MarkFinder& codeMarks();       // codeSpan()
const MarkFinder& boldMarks();       // bold()
const MarkFinder& italicMarks();     // italic()
const MarkFinder& strikeMarks();     // strike()
const MarkFinder& underlineMarks();  // "<u>(.+?)</u>"
const MarkFinder& escapedUnderlineMarks();  // the same with "<" and ">" escaped as HTML
const MarkFinder& linkMarks();       // link()
const MarkFinder& anyLinkMarks();    // "[text](address)" for any address without ")" or white space

// Every mark the finder finds replaced by what the function makes of it.
std::string replacingMarks(std::string_view text, const MarkFinder& finder,
                           const std::function<std::string(const Mark&)>& replacement);
// The same in place: a text without such a mark is left as it is, with no copy made of it (a
// long line goes through every kind of mark in turn, and most find none). The replacement reads
// the text as it was; true when something was replaced.
bool replaceMarks(std::string& text, const MarkFinder& finder,
                  const std::function<std::string(const Mark&)>& replacement);

// The marks of several finders in one text, in order, as an alternation of their patterns finds
// them: at each step the mark that starts first, and of those the first finder's. Each finder's
// next mark is kept until the search passes its start, so a text is read once per finder.
class FirstMarks {
public:
    FirstMarks(std::string_view text, std::vector<const MarkFinder*> finders);
    // The first mark from byte offset `from` (never less than the last call's); its finder's
    // index in `kind`.
    std::optional<Mark> next(std::size_t from, std::size_t& kind);

private:
    std::string_view text_;
    std::vector<const MarkFinder*> finders_;
    std::vector<std::optional<Mark>> ahead_;
    std::vector<bool> searched_;
};

}  // namespace scrivlet::formats::patterns
