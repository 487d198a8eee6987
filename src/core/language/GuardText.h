#pragma once
// Small text helpers shared by the guard's operations and the change notes: walking a text by
// user-perceived characters with their byte ranges, mapping byte offsets to UTF-16 offsets in
// one forward pass, case tests on whole characters, folding, and patterns built at run time.
// Plain replacement, joining and line splitting are the shared text operations (textops).
// Nothing here knows about the guard's rules; the rules live in the files that own them.
#include <algorithm>
#include <functional>
#include <optional>
#include <cstddef>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/foundation/Models.h"
#include "core/text/HashSlots.h"
#include "core/text/Regex.h"

namespace scrivlet::guardtext {

// One user-perceived character (extended grapheme cluster) of a text: its byte range and its
// first scalar, whose properties stand for the character's.
// Offsets are 32-bit, which keeps a long text's character list small; every text the program
// reads is capped far below 4 GiB.
struct Char {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    char32_t first = 0;

    std::string_view in(std::string_view text) const { return text.substr(begin, end - begin); }
};

std::vector<Char> characters(std::string_view text);
// Calls f with each character of the text in order, keeping none.
void forEachCharacter(std::string_view text, const std::function<void(const Char&)>& f);

// Calls f with each run of consecutive characters whose first scalar `part` accepts, in text
// order; the run passed is reused for the next one.
template <class Part, class F>
void forEachRun(std::string_view text, Part part, F&& f) {
    std::string current;
    forEachCharacter(text, [&](const Char& c) {
        if (part(c.first)) {
            current.append(c.in(text));
        } else if (!current.empty()) {
            f(current);
            current.clear();
        }
    });
    if (!current.empty()) f(current);
}

// The runs of consecutive characters whose first scalar `part` accepts, in text order.
template <class Part>
std::vector<std::string> runs(std::string_view text, Part part) {
    std::vector<std::string> out;
    forEachRun(text, part, [&](const std::string& run) { out.push_back(run); });
    return out;
}

// The scalar that starts at byte offset i (0 at or past the end).
char32_t scalarAt(std::string_view text, std::size_t i);
// The scalar that ends at byte offset i (0 at the start).
char32_t scalarBefore(std::string_view text, std::size_t i);

// The text with every right single quotation mark (U+2019) read as an apostrophe.
std::string straightApostrophes(std::string_view text);
// The same as a view: the text itself when it has no U+2019, else the straightened copy made in
// `storage`.
std::string_view straightApostrophes(std::string_view text, std::string& storage);

// Maps byte offsets of one text to UTF-16 offsets; cheap when asked in increasing order, as the
// matches of one search come.
class Utf16Mapper {
public:
    explicit Utf16Mapper(std::string_view text) : text_(text) {}
    std::size_t operator()(std::size_t byteOffset);
    Range16 range(text::Span span) {
        const std::size_t begin = (*this)(span.begin);
        return {begin, (*this)(span.end) - begin};
    }

private:
    std::string_view text_;
    std::size_t byte_ = 0;
    std::size_t unit_ = 0;
};

// Upper- and lower-case tests for one character: a single scalar by its Unicode property, a
// character of several scalars by whether case mapping leaves it unchanged one way and changes
// it the other.
bool isUpperCharacter(std::string_view character);
bool isLowerCharacter(std::string_view character);

// Pattern openings for spaces (and an optional comma) before a word: they let a match start only
// where the run of spaces starts (or at the comma), which is where the leftmost match of "\s*"
// (or ",?\s*") starts anyway when the match before it ended on a word. Tried from every position
// of a long run of spaces, the plain forms cost the square of the run.
inline constexpr std::string_view spacesFromRunStart = "(?<!\\s)\\s*";
inline constexpr std::string_view commaAndSpacesFromRunStart = "(?:,|(?<![\\s,]))\\s*";

// A pattern built from draft words, through the shared cache of compiled patterns; null when it
// cannot be built (logged once per pattern), so the step that needed it lets the text pass.
std::optional<text::Regex> builtPattern(const std::string& pattern, unsigned flags);

// The byte offset of the first (or, with `last`, the last) occurrence of an ASCII needle in the
// text, ignoring ASCII case; npos when there is none. Bytes outside ASCII never equal a byte of the
// needle, so the offset is one of the text as given. An empty needle occurs at the start (at the
// end for the last).
std::size_t findIgnoringAsciiCase(std::string_view text, std::string_view needle, bool last = false);

// True when the phrase certainly does not occur in the text, matched ignoring case: when no letter
// of either is outside ASCII (so that matching ignoring case is ASCII case folding) and the phrase
// is nowhere in the text. False means only that a pattern search is needed to tell.
bool certainlyAbsent(std::string_view phrase, std::string_view text);

// True when no word of the text begins with one of the leads (lower-case ASCII letters), matched ignoring
// case: when every letter of the text is ASCII (so that matching ignoring case is ASCII case
// folding) and no word, a run of letters, starts with a lead. False means only that a pattern
// search is needed to tell. A pattern that matches only where one of a few words follows no
// letter is spared its search of a long text that holds none of them.
bool certainlyNoWordStarting(std::span<const std::string_view> leads, std::string_view text);

// Whole-word tests that look at the characters around an occurrence.
bool isLetterOrNumber(char32_t c);

// Whether a fixed table (or any list) holds the value.
template <class Table, class Value>
bool listed(const Table& table, const Value& value) {
    return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

// Appends the item to a list of findings unless the list already holds it.
inline void addOnce(std::vector<std::string>& list, std::string item) {
    if (!listed(list, item)) list.push_back(std::move(item));
}

// A list of findings built by addOnce that may grow with a long text: the same list, with each
// addition in constant time instead of a scan of what is already there. What is already there is
// found through one flat table of hashes and positions in the list, not a second copy of every
// finding: a long text brings a finding per word.
class Findings {
public:
    void addOnce(std::string item) {
        const std::uint32_t hash = text::HashSlots::hashOf(item);
        if (!holds(item, hash)) push(std::move(item), hash, true);
    }
    // Appends without the check, as push_back on the list does.
    void add(std::string item) {
        const std::uint32_t hash = text::HashSlots::hashOf(item);
        push(std::move(item), hash, !holds(item, hash));
    }
    std::vector<std::string> take() { return std::move(items_); }

private:
    bool holds(const std::string& item, std::uint32_t hash) const {
        return slots_.find(hash, [&](std::uint32_t position) { return items_[position - 1] == item; }) != 0;
    }
    void push(std::string item, std::uint32_t hash, bool index) {
        items_.push_back(std::move(item));
        if (index) slots_.insert(hash, static_cast<std::uint32_t>(items_.size()));
    }

    std::vector<std::string> items_;
    text::HashSlots slots_;  // positions in items_ of the findings told apart so far
};

// Case- and diacritic-insensitive form of a text: canonical decomposition without combining
// marks, then lower-cased.
std::string folded(std::string_view text);

}  // namespace scrivlet::guardtext
